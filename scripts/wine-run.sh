#!/usr/bin/env bash
# Runs a Windows program in the Wine session of the given folder; the Windows
# build's test emulator. The session pins Wine's prefix, display and sound, so
# a test never touches ~/.wine.
#
#   scripts/wine-run.sh <session folder> <program.exe> [arguments...]
set -uo pipefail
session=$1
shift
if [[ ! -f $session/env ]]; then
  echo "wine-run: no Wine session in $session; start one with: scripts/wine-session.sh start $session" >&2
  exit 1
fi
# shellcheck disable=SC1091
. "$session/env"
exec wine "$@"
