#!/bin/sh
# A first start of the Windows program in a fresh Wine session of its own,
# once with the prefix's own profile and once with the roaming and local
# folders moved to a folder with non-ASCII characters. No WebView2 runtime is
# installed there, so each start writes the default settings the Linux build
# writes, shows a message box that names what is missing (read and closed by
# the probe), says the same in the log and on standard error, and ends with 101.
# first_start.sh <zorvane.exe> <zorvane_program_probe.exe> <default settings document>
#                <scripts folder> <work folder> <the missing piece, as the texts name it>
set -u
program=$(readlink -f "$1") probe_program=$(readlink -f "$2") golden=$3 scripts=$(readlink -f "$4") work=$5
missing=$6
failed=0
fail() { echo "$1"; failed=1; }
export LC_ALL=C.UTF-8
rm -rf "$work" && mkdir -p "$work" || exit 1
"$scripts/wine-session.sh" start "$work/wine" >"$work/session.log" 2>&1 ||
  { cat "$work/session.log"; exit 1; }
trap '"$scripts/wine-session.sh" stop "$work/wine" >/dev/null 2>&1' EXIT
# shellcheck disable=SC1091
. "$work/wine/env"

# start <name> <roaming folder> <local folder>: one start, then its files checked.
start() {
  wine "$program" >"$work/$1.out" 2>"$work/$1.err" </dev/null &
  started=$!
  wine "$probe_program" message-box 120 >"$work/$1.box" 2>>"$work/probe.err" </dev/null ||
    fail "$1: no message box of the program's"
  box=$(tr -d '\r' <"$work/$1.box")
  printf '%s\n' "$box" | grep -q "^Zorvane failed to start: .*$missing" ||
    fail "$1: the message box does not name $missing: $box"
  wait "$started"
  code=$?
  [ "$code" = 101 ] || fail "$1: exit code $code, not 101"
  grep -q "^Zorvane failed to start: .*$missing" "$work/$1.err" ||
    fail "$1: standard error does not name $missing: $(cat "$work/$1.err")"
  settings="$2/Halvorn/Zorvane/config/settings.json"
  if [ -f "$settings" ]; then
    cmp -s "$settings" "$golden" || fail "$1: $settings is not the default document"
  else
    fail "$1: no $settings"
  fi
  log=$(ls "$3/com.halvorn.zorvane/logs/"* 2>/dev/null | head -n 1)
  if [ -n "$log" ]; then
    grep -q "Zorvane failed to start: .*$missing" "$log" || fail "$1: the log $log does not say why the start failed"
  else
    fail "$1: no log under $3/com.halvorn.zorvane/logs"
  fi
}

profile=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
start profile "$profile/AppData/Roaming" "$profile/AppData/Local"

# The same with both folders somewhere whose name msvcrt's narrow calls cannot hold.
moved="$work/Zoë Ågren 用户"
mkdir -p "$moved/Roaming" "$moved/Local"
windows_moved="Z:$(printf '%s' "$moved" | tr '/' '\\')"
for key in 'User Shell Folders' 'Shell Folders'; do
  wine reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" /v AppData /d "$windows_moved\\Roaming" /f >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" /v 'Local AppData' /d "$windows_moved\\Local" /f >/dev/null 2>&1
done
start non-ASCII "$moved/Roaming" "$moved/Local"

if [ "$failed" = 0 ]; then
  rm -rf "$work"
  echo "both first starts wrote the default settings, showed and logged why they failed ($missing) and ended with 101"
fi
exit "$failed"
