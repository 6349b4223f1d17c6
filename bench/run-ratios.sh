#!/usr/bin/env bash
# Runs every figure of bench/ratios/ against its peer, two rounds, and prints a
# table per round: figure, Zorvane, peer, ratio, goal, met. Builds nothing:
# it checks that the build folder holds the program and the peers.
#
#   bench/run-ratios.sh [build folder]   (else $ZORVANE_BUILD, else build/ci)
#
# Take figures on quiet cores, one run at a time:
#   flock /tmp/zorvane-bench.lock taskset -c 6,7 bench/run-ratios.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${ZORVANE_BUILD:-build/ci}}
[[ $build = /* ]] || build="$root/$build"
export ZORVANE_BUILD=$build
rounds=${ZORVANE_RATIO_ROUNDS:-2}

missing=0
for file in "$build/src/zorvane" "$build/bench/peers/single_instance/peer_single_instance"; do
  if [[ ! -x $file ]]; then
    echo "run-ratios: $file is missing; build the program with benchmarks on first" >&2
    missing=1
  fi
done
((missing == 0)) || exit 2

scripts=()
for file in "$root"/bench/ratios/*; do
  [[ -f $file ]] && scripts+=("$file")
done

failed=0
for ((round = 1; round <= rounds; round++)); do
  lines=$(mktemp)
  for script in "${scripts[@]}"; do
    name=$(basename "$script")
    echo "round $round: $name" >&2
    case $script in
      *.mjs | *.js) runner=(node "$script") ;;
      *) runner=("$script") ;;
    esac
    if ! "${runner[@]}" "$build" >>"$lines"; then
      echo "run-ratios: $name failed" >&2
      failed=1
    fi
  done
  echo "Round $round of $rounds"
  node "$root/bench/ratios-table.mjs" <"$lines"
  rm -f "$lines"
done
exit "$failed"
