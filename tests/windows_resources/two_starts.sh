#!/bin/sh
# Two starts of the test build (the program on the fake web view) in a Wine
# session of their own, so its global shortcut and single-instance guard meet
# no other test's: the first start comes up with its tray and primary
# shortcut; a second start with arguments, from another folder, hands over and
# ends with 0, and the first reports what arrived and shows the Tessal on a
# monitor of the desktop; "Restart" from the tray ends the first with 0 and a
# new process takes over, shortcut and all; "Quit" ends that one.
# two_starts.sh <zorvane_fake_web_view.exe> <zorvane_program_probe.exe> <zorvane_hot_key_helper.exe>
#               <scripts folder> <work folder>
set -u
program=$(readlink -f "$1") probe_program=$(readlink -f "$2") hot_key_helper=$(readlink -f "$3")
scripts=$(readlink -f "$4") work=$5
failed=0
fail() { echo "$1"; failed=1; }
# The first failure that leaves nothing further to check.
stop_here() {
  echo "$1"
  for file in first.out first.err second.out second.err probe.err; do
    [ -s "$work/$file" ] && { echo "--- $file"; cat "$work/$file"; }
  done
  exit 1
}
export LC_ALL=C.UTF-8
first_folder="$work/first folder"
second_folder="$work/second folder Zoë"
rm -rf "$work" && mkdir -p "$first_folder" "$second_folder" || exit 1
"$scripts/wine-session.sh" start "$work/wine" >"$work/session.log" 2>&1 ||
  { cat "$work/session.log"; exit 1; }
trap '"$scripts/wine-session.sh" stop "$work/wine" >/dev/null 2>&1' EXIT
# shellcheck disable=SC1091
. "$work/wine/env"

# probe <verb> <arguments...>: the probe's answer on standard output, without
# the carriage returns of its text mode; its exit code.
probe() {
  wine "$probe_program" "$@" >"$work/probe.out" 2>>"$work/probe.err" </dev/null
  code=$?
  tr -d '\r' <"$work/probe.out"
  return "$code"
}
# Error 1409 (the combination is registered already) while the program holds
# Ctrl+Alt+Space, the default primary shortcut; the shell sees its low byte.
shortcut_is_held() {
  wine "$hot_key_helper" 3 32 </dev/null >/dev/null 2>&1
  [ $? = $((1409 & 255)) ]
}
# wait_for <seconds> <command...>: until the command succeeds.
wait_for() {
  limit=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.1
  done
}
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }

(cd "$first_folder" && exec wine "$program") >"$work/first.out" 2>"$work/first.err" </dev/null &
first=$!
# The tray is built in the setup step, well after the guard is held.
first_pid=$(probe tray 90) || stop_here "the first start built no tray within 90 s"
probe shown 0 "$first_pid" >/dev/null && fail "the Tessal is shown before any second start"
shortcut_is_held || fail "the first start does not hold Ctrl+Alt+Space"

# The second start, from another folder with arguments a command line must quote.
(cd "$second_folder" && exec timeout 60 wine "$program" --hidden "an argument with blanks" 'Zoë "quoted"') \
  >"$work/second.out" 2>"$work/second.err" </dev/null
code=$?
[ "$code" = 0 ] || fail "the second start ended with $code, not 0"
[ -s "$work/second.err" ] && fail "the second start wrote to standard error: $(cat "$work/second.err")"
arrived="A second start handed over from $(windows_path "$second_folder"): ["
arguments='] [--hidden] [an argument with blanks] [Zoë "quoted"]'
reported() { grep -F "$arrived" "$work/first.out" | grep -qF "$arguments"; }
wait_for 20 reported || fail "the first start did not report the second start's folder and arguments"
probe shown 20 "$first_pid" >/dev/null || fail "the second start did not show the Tessal on a monitor"

# "Restart": this process ends with 0 and a new one takes over.
probe menu "$first_pid" restart || stop_here "the first start's tray took no menu choice"
(sleep 60 && kill "$first") 2>/dev/null &
watchdog=$!
wait "$first"
code=$?
kill "$watchdog" 2>/dev/null
[ "$code" = 0 ] || fail "the first start ended with $code after Restart, not 0 (ended after 60 s: 143)"
restarted_pid=$(probe tray 90 "$first_pid") || stop_here "no new process came up after Restart"
shortcut_is_held || fail "the restarted process does not hold Ctrl+Alt+Space"

# "Quit" ends it.
probe menu "$restarted_pid" quit || stop_here "the restarted process's tray took no menu choice"
probe gone 60 || fail "the restarted process did not end after Quit"

grep -q 'failed' "$work/first.err" && fail "the first start reported a failure: $(cat "$work/first.err")"
"$scripts/wine-session.sh" stop "$work/wine" >/dev/null 2>&1
trap - EXIT
[ "$failed" = 0 ] && rm -rf "$work" &&
  echo "the second start handed over its folder and arguments and ended with 0; Restart and Quit ended cleanly"
exit "$failed"
