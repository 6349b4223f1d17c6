#!/usr/bin/env bash
# Runs every fuzz_* executable of a build folder for a bounded time, each from
# its seed corpus in fuzz/corpus/<name>/ when there is one, and writes one JUnit
# test case per target.  Usage: run-fuzzers.sh <build dir> <seconds> <junit file>
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) seconds=$2 out=$3
cases=""
fails=0 count=0
while IFS= read -r bin; do
  name=$(basename "$bin")
  name=${name#fuzz_}
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  [[ -d $root/fuzz/corpus/$name ]] && cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
  echo "fuzzing $name for ${seconds}s"
  count=$((count + 1))
  if (cd "$work" && "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    corpus >"$work/log" 2>&1); then
    grep -E '^stat::number_of_executed_units' "$work/log" || true
    cases+="<testcase classname=\"fuzz\" name=\"$name\"/>"
  else
    fails=$((fails + 1))
    tail -n 40 "$work/log"
    cases+="<testcase classname=\"fuzz\" name=\"$name\"><failure message=\"fuzzer found a crash\"/></testcase>"
  fi
  rm -rf "$work"
done < <(find "$build" -maxdepth 4 -type f -name 'fuzz_*' -perm -u+x | sort)
echo "<testsuite name=\"fuzz\" tests=\"$count\" failures=\"$fails\">$cases</testsuite>" >"$out"
