#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zorvane on the built-in simulated
# Windows desktop. Without a display it starts a virtual one with a compositor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
if [[ -f web/package.json ]]; then (cd web && npm run --silent build); fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVANE_TESTS=OFF -DZORVANE_BENCH=OFF -DZORVANE_UPDATER_TEST_HOOKS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exe=build/release/src/zorvane
if [[ ! -x $exe ]]; then
  echo "Built the libraries; the zorvane program itself is not part of this build yet."
  exit 0
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c 'xcompmgr & exec "$0" "$@"' "$exe" "$@"
fi
exec "$exe" "$@"
