#!/usr/bin/env bash
# Starts and stops the Wine session the Windows build's tests run in, inside a
# folder of its own: a fresh Wine prefix, an X server for the session, a null
# sound device, Wine's virtual desktop, and a Wine server kept running so no
# test waits for Wine's services to come up. scripts/wine-run.sh runs a program
# in it (the build's test emulator).
#
#   scripts/wine-session.sh start <folder> [two-monitors]
#   scripts/wine-session.sh stop <folder>
#
# two-monitors: an X server of two screens side by side joined by Xinerama
# (1920x1080 left and primary, 1280x1024 right) and no virtual desktop, which
# would show Wine's programs one monitor only.
set -euo pipefail
[[ ($# -eq 2 && ($1 == start || $1 == stop)) || ($# -eq 3 && $1 == start && $3 == two-monitors) ]] || {
  echo "usage: $0 start <folder> [two-monitors] | stop <folder>" >&2
  exit 2
}
action=$1
monitors=${3:-one}
mkdir -p "$2"
dir=$(cd "$2" && pwd)

stop() {
  if [[ -f $dir/env ]]; then
    # shellcheck disable=SC1091
    (. "$dir/env" && wineserver -k 2>/dev/null) || true
    rm -f "$dir/env"
  fi
  if [[ -f $dir/xvfb.pid ]]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
  fi
}

if [[ $action == stop ]]; then
  stop
  exit 0
fi

stop
rm -rf "$dir/prefix" "$dir/home"
mkdir -p "$dir/home"
# Core Audio finds a device that takes every sample and plays none.
echo 'pcm.!default { type null }' >"$dir/home/.asoundrc"

rm -f "$dir/display"
screens=(-screen 0 1920x1080x24)
[[ $monitors == two-monitors ]] && screens=(+xinerama -extension RANDR -screen 0 1920x1080x24 -screen 1 1280x1024x24)
Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
echo $! >"$dir/xvfb.pid"
for _ in $(seq 100); do
  [[ -s $dir/display ]] && break
  sleep 0.1
done
[[ -s $dir/display ]] || {
  cat "$dir/xvfb.log" >&2
  echo "wine-session: the X server did not start" >&2
  stop
  exit 1
}

# Mono and Gecko stay out: no test needs them, and their installers would ask.
cat >"$dir/env.new" <<ENV
export WINEPREFIX='$dir/prefix'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export DISPLAY=':$(tr -d '\n' <"$dir/display")'
export HOME='$dir/home'
export XDG_CONFIG_HOME='$dir/home/.config' XDG_DATA_HOME='$dir/home/.local/share' XDG_CACHE_HOME='$dir/home/.cache'
ENV
# shellcheck disable=SC1091
. "$dir/env.new"
fail() {
  echo "wine-session: $1" >&2
  rm -f "$dir/env.new"
  stop
  exit 1
}
wineboot -i >"$dir/wineboot.log" 2>&1 || fail "wineboot failed (see $dir/wineboot.log)"
# Wine's virtual desktop: without it destroying a window and the first tray
# call each wait about two seconds for a desktop process.
if [[ $monitors != two-monitors ]]; then
  cat >"$dir/desktop.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1920x1080"
REG
  wine regedit /S "Z:${dir//\//\\}\\desktop.reg" >/dev/null 2>&1 || fail "the desktop settings were refused"
fi
# A program that crashes prints its backtrace and ends: the crash dialog would
# wait for a click nobody makes, and hold the test's output open until its time-out.
cat >"$dir/crash.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
wine regedit /S "Z:${dir//\//\\}\\crash.reg" >/dev/null 2>&1 || fail "the crash settings were refused"
# The desktop wineboot started has the old settings: start again on the new ones.
wineserver -k
wineserver -w
# A server that stays up, and one program through it, so the first test finds
# Wine's services running.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || fail "Wine cannot run a program"
mv "$dir/env.new" "$dir/env"
echo "wine-session: ready in $dir (display $DISPLAY)"
