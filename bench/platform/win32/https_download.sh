#!/usr/bin/env bash
# Prints the WinHTTP client's download speed: the tests' loopback TLS server
# (started on the host, as the Windows tests' fixture does) serves 50 MiB to
# the figure program under Wine, in a Wine session of its own.
#
#   bench/platform/win32/https_download.sh [Windows build folder, default build/windows]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
program=$build/bench/platform/win32/win32_https_download_figures.exe
[[ -x $program ]] || {
  echo "https_download: build $program first (cmake --build $build --target win32_https_download_figures)" >&2
  exit 1
}
folder=$build/bench/platform/win32/https_download
session=$build/bench/platform/win32/wine
cleanup() {
  python3 "$root/tests/support/https_fixture.py" stop "$folder"
  "$root/scripts/wine-session.sh" stop "$session"
}
trap cleanup EXIT
python3 "$root/tests/support/https_fixture.py" start "$folder" "$root/bench/platform/win32/https_download_servers.json"
"$root/scripts/wine-session.sh" start "$session"
read -r base ca < <(python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); print(s["server"]["base"], s["ca"])' \
  "$folder/servers.json")
"$root/scripts/wine-run.sh" "$session" "$program" "$base/package" "Z:${ca//\//\\}"
