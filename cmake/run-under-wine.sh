#!/usr/bin/env bash
# The cross-built tests' emulator: `run-under-wine.sh WINE PROGRAM ARGS...`
# runs one test program under Wine, in the code page that the program's
# texts are written in.
#
# Now and then, with many programs starting side by side under one
# wineserver, one exits within about 10 ms with a non-zero status and
# nothing printed: it never reached main(), where a GoogleTest program prints
# before its first test (and a listing prints the tests). Such a run is made
# once more, and noted in the file that STOWFOLD_WINE_RERUNS names, when it
# names one, for the test lane to report. A run that printed anything keeps
# its status, so a failing test is never run again.
set -u

# Wine takes its ANSI code page from the host's locale on every start; the
# program's texts are Windows-1252, which C.UTF-8 gives.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

wine="$1"
shift
printed="$(mktemp)"
trap 'rm -f "$printed"' EXIT
for attempt in 1 2; do
  "$wine" "$@" >"$printed" 2>&1
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$printed" ] || [ "$attempt" -eq 2 ]; then
    break
  fi
  if [ -n "${STOWFOLD_WINE_RERUNS:-}" ]; then
    echo "status $status, nothing printed: $*" >>"$STOWFOLD_WINE_RERUNS"
  fi
done
cat "$printed"
exit "$status"
