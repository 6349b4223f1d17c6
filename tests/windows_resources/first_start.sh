#!/bin/sh
# A first start of the Windows program in a fresh Wine prefix, once with the
# prefix's own profile and once with the roaming and local folders moved to a
# folder with non-ASCII characters: each writes the default settings the Linux
# build writes, opens the log and, without a web view, ends with 101.
# first_start.sh <zorvane.exe> <default settings document> <work folder>
set -u
program=$1 golden=$2 work=$3
failed=0
fail() { echo "$1"; failed=1; }
rm -rf "$work" && mkdir -p "$work/home" || exit 1
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' HOME="$work/home"
export LC_ALL=C.UTF-8
unset DISPLAY
wineboot -i >"$work/wineboot.log" 2>&1 || { echo "wineboot failed (see $work/wineboot.log)"; exit 1; }

# start <name> <roaming folder> <local folder>: one start, then its files checked.
start() {
  wine "$program" >"$work/$1.out" 2>"$work/$1.err" </dev/null
  code=$?
  [ "$code" = 101 ] || fail "$1: exit code $code, not 101"
  grep -q '^Zorvane failed to start: .*web view' "$work/$1.err" ||
    fail "$1: standard error does not name the missing web view: $(cat "$work/$1.err")"
  settings="$2/Halvorn/Zorvane/config/settings.json"
  if [ -f "$settings" ]; then
    cmp -s "$settings" "$golden" || fail "$1: $settings is not the default document"
  else
    fail "$1: no $settings"
  fi
  log=$(ls "$3/com.halvorn.zorvane/logs/"* 2>/dev/null | head -n 1)
  if [ -n "$log" ]; then
    grep -q 'Zorvane failed to start: .*web view' "$log" || fail "$1: the log $log does not say why the start failed"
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

wineserver -k >/dev/null 2>&1
[ "$failed" = 0 ] && rm -rf "$work" && echo "both first starts wrote the default settings, opened the log and ended with 101"
exit "$failed"
