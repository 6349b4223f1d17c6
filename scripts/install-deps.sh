#!/usr/bin/env bash
# Installs the Debian packages of deps/debian-packages.txt that are missing, and
# the front end's npm packages. Safe to run again: it does nothing when all is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t wanted < <(grep -v '^\s*#' "$root/deps/debian-packages.txt" | grep -v '^\s*$')
# One query for the whole list: one per package took most of a run's start.
declare -A installed=()
while read -r pkg state; do
  [[ $state == "install ok installed" ]] && installed[$pkg]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  # node and npm may come from outside Debian on some machines; accept the commands.
  if [[ $pkg == nodejs ]] && command -v node >/dev/null; then continue; fi
  if [[ $pkg == npm ]] && command -v npm >/dev/null; then continue; fi
  [[ -n ${installed[$pkg]:-} ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [[ -f $root/web/package-lock.json ]]; then
  stamp=$root/web/node_modules/.package-lock.json
  if [[ ! -f $stamp || $root/web/package-lock.json -nt $stamp ]]; then
    (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
