# Writes the menu entry velmora.desktop for a velmora executable at a given
# absolute path. Shared by the system-wide install (included from the install
# script, where the prefix is known only then) and by scripts/install-user.sh
# (run as cmake -P), so that both quote the path the same way.
#
# In:  VELMORA_PROGRAM  absolute path of the installed velmora
#      VELMORA_ENTRY    the file to write
cmake_minimum_required(VERSION 3.25)

if(NOT IS_ABSOLUTE "${VELMORA_PROGRAM}")
    message(FATAL_ERROR "desktop-entry.cmake: VELMORA_PROGRAM must be an absolute path, "
                        "not '${VELMORA_PROGRAM}'")
endif()
# A desktop file is made of lines, and its values cannot carry control
# characters: such a path cannot be named in an entry at all.
foreach(code RANGE 1 31)
    string(ASCII ${code} control)
    string(FIND "${VELMORA_PROGRAM}" "${control}" at)
    if(at GREATER_EQUAL 0)
        message(FATAL_ERROR "desktop-entry.cmake: the path '${VELMORA_PROGRAM}' holds a "
                            "control character, which a menu entry cannot name")
    endif()
endforeach()

# TryExec is a plain string: only the backslash is special.
string(REPLACE "\\" "\\\\" VELMORA_TRY_EXEC "${VELMORA_PROGRAM}")

# Exec is a command line. A path with a space or a shell-like character must
# be quoted in double quotes, inside which ", `, $ and \ take a backslash.
# The line is then a string value like TryExec, so every backslash doubles
# once more; and % introduces field codes anywhere, so it is written %%.
set(exec "${VELMORA_PROGRAM}")
if(exec MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\"" exec "${exec}")
    string(REPLACE "`" "\\`" exec "${exec}")
    string(REPLACE "$" "\\$" exec "${exec}")
    set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" VELMORA_EXEC "${exec}")

configure_file("${CMAKE_CURRENT_LIST_DIR}/velmora.desktop.in" "${VELMORA_ENTRY}" @ONLY)
