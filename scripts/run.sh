#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zorvane on the built-in simulated
# Windows desktop. Without a display it starts a virtual one with a compositor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
# Only what changed is built: the front end when a file of it (its lock file
# included) is newer than its last build, so that an unchanged run leaves the
# embedded pages, and with them the native build, as they are.
if [[ -f web/package.json ]]; then
  if [[ ! -f web/dist/index.html ]] ||
    [[ -n $(find web -path web/node_modules -prune -o -path web/dist -prune -o -type f -newer web/dist/index.html -print -quit) ]]; then
    (cd web && npm run --silent build)
  fi
fi
if [[ ! -f build/release/build.ninja ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVANE_TESTS=OFF -DZORVANE_BENCH=OFF -DZORVANE_UPDATER_TEST_HOOKS=OFF >/dev/null
fi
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
