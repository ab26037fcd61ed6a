#!/bin/sh
# Runs a test program on a virtual 1280 x 800 X11 screen with a window
# manager, as on a desktop: xvfb-run -a -s "-screen 0 1280x800x24" THIS PROGRAM
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# The manager takes the screen within a moment; frames come only after.
sleep 1
"$@"
status=$?
kill "$manager" 2>/dev/null
exit "$status"
