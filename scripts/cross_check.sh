#!/usr/bin/env bash
# The same digits on every machine: builds the engine, the number text, the
# file code, the batch pipeline and velmora-convert with the project's CMake
# files and warnings as errors for 32-bit x86 Linux (on the kernel itself, or
# under qemu-i386), 64-bit ARM, 64-bit RISC-V and IBM Z (big-endian) Linux
# (under qemu) and 64-bit Windows (MinGW-w64, under wine), and with
# VELMORA_CROSS_ALL=1 32-bit ARM and 64-bit POWER (little-endian) Linux too,
# and checks each against x86-64 in three steps:
#
#   1. the angle maths: every whole-second angle, the whole-minute ones to
#      999 degrees and 2,000,000 random ones, bit for bit, also in every
#      rounding mode, with subnormals flushed to zero, at 24-bit x87
#      precision and in builds that fuse multiplies and adds
#      (tests/core/cross_check.sh);
#   2. the number text: its unit tests on each target, and 300,000 numbers
#      written and read, byte for byte (tests/text/cross_check_numbers.sh);
#   3. the converter: the bundled example and 400,000 generated lines (LF,
#      CR LF, full-width digits in UTF-8 and in GBK) through a file argument,
#      standard input, a pipe and -o, --check, and its failures' exit
#      statuses and messages, byte for byte, also started in other
#      floating-point settings (tests/cli/cross_check_converter.sh).
#
# The three steps share each target's build folder. Installs the cross
# compilers, qemu and wine from Debian when missing. Exits non-zero on any
# failure or difference.
#
# Usage: [VELMORA_CROSS_ALL=1] scripts/cross_check.sh [build dir, default build-cross]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(mkdir -p "${1:-build-cross}" && cd "${1:-build-cross}" && pwd)
# One wine prefix for both steps that run Windows programs: setting one up
# takes half a minute.
export WINEPREFIX="$build/wineprefix"

echo "-- the angle maths"
bash tests/core/cross_check.sh "$build"
echo "-- the number text"
bash tests/text/cross_check_numbers.sh "$build"
echo "-- the converter"
bash tests/cli/cross_check_converter.sh "$build"
