#!/usr/bin/env bash
# Runs the fuzz_* executables of a build folder and writes one JUnit test case
# per target.
#
#   run-fuzzers.sh fuzz <build dir> <corpus dir> <workers> <junit file>
#     Fuzzes each target for its own time in <workers> libFuzzer workers, from
#     its seed corpus in fuzz/corpus/<name>/, and keeps what the workers find in
#     <corpus dir>/<name>/. Prints "<name>: N executions in W workers, S s".
#   run-fuzzers.sh replay <build dir> <corpus dir> <junit file>
#     Runs every input of <corpus dir>/<name>/ and of the seed corpus once, for
#     a build with the sanitizers that the fuzzing build leaves out.
#
# An input that crashes a target is kept in <build dir>/fuzz-findings/<name>/.
#
#   ZORVANE_FUZZ_SECONDS  seconds of a target without a time of its own (default
#                         15); the settings targets' times scale with it
#
# Exits 0 when every target passed, 1 when one failed, 2 on a usage error.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 fuzz <build dir> <corpus dir> <workers> <junit file>" >&2
  echo "       $0 replay <build dir> <corpus dir> <junit file>" >&2
  exit 2
}
mode=${1:-}
case $mode in
fuzz) (($# == 5)) || usage ;;
replay) (($# == 4)) || usage ;;
*) usage ;;
esac
build=$(cd "$2" && pwd) || exit 2
mkdir -p "$3" && corpora=$(cd "$3" && pwd) || exit 2
if [[ $mode == fuzz ]]; then
  workers=$4 out=$5
  [[ $workers =~ ^[1-9][0-9]*$ ]] || usage
else
  out=$4
fi

default_seconds=15
base_seconds=${ZORVANE_FUZZ_SECONDS:-$default_seconds}
[[ $base_seconds =~ ^[1-9][0-9]*$ ]] || {
  echo "ZORVANE_FUZZ_SECONDS must be a positive number of seconds, not '$base_seconds'" >&2
  exit 2
}
# The reader and the load path each pass 5 million executions in a CI run on
# two CPUs, so in two workers. They stop as soon as their workers have run the
# 5 million between them, so their times are ceilings against a stuck run, not
# waits. Most of an execution's time is libFuzzer's own bookkeeping of the edges
# it saw, which is why fuzz/coverage-ignore.txt keeps the standard library's and
# the test doubles' edges out of it. On a 2.00 GHz Xeon VM, two workers alone on
# two CPUs, from the seed corpus (the rate falls as the inputs grow): the load
# path about 18,000 runs/s (275 s for its 5 million), the reader about 22,000
# (225 s), each about 1.7 times what a worker ran with those edges counted. The
# ceilings leave room for a machine three times slower.
declare -A own_seconds=([settings_load]=900 [settings_roundtrip]=900)
declare -A own_runs=([settings_load]=5000000 [settings_roundtrip]=5000000)

# The executions each worker runs: the target's share of its own count, scaled
# like its time; empty for a target that runs for its time only.
runs_per_worker() {  # <name> <workers>
  local own=${own_runs[$1]:-}
  [[ -n $own ]] || return 0
  local scaled=$((own * base_seconds / default_seconds))
  echo $(((scaled + $2 - 1) / $2))
}

seconds_for() {
  local own=${own_seconds[$1]:-$default_seconds}
  local scaled=$((own * base_seconds / default_seconds))
  echo $((scaled > 0 ? scaled : 1))
}

# 10234567 -> 10,234,567
grouped() { sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta' <<<"$1"; }

xml_text() {
  local text=${1//&/&amp;}
  text=${text//</&lt;}
  text=${text//>/&gt;}
  echo "${text//\"/&quot;}"
}

# Why a run failed, in one line: the sanitizer's or libFuzzer's own summary and
# where the input was kept.
failure_reason() {  # <log file>...
  local summary input
  summary=$(grep -hE '^SUMMARY: |^==[0-9]+== ?ERROR: |ERROR: libFuzzer|deadly signal' "$@" 2>/dev/null | head -n 1)
  input=$(grep -hoE 'Test unit written to [^ ]+' "$@" 2>/dev/null |
    head -n 1 | awk '{print $NF}')
  # A replayer without libFuzzer names each input before it runs it.
  [[ -z $input ]] && input=$(grep -h '^Running: ' "$@" 2>/dev/null | tail -n 1 | cut -d' ' -f2-)
  echo "${summary:-the fuzzer stopped without a report}${input:+; input kept at $input}"
}

findings=$build/fuzz-findings
class=fuzz
[[ $mode == replay ]] && class=fuzz.replay
cases="" fails=0 count=0
while IFS= read -r bin; do
  name=$(basename "$bin")
  name=${name#fuzz_}
  count=$((count + 1))
  seeds=$root/fuzz/corpus/$name
  mkdir -p "$findings/$name"
  work=$(mktemp -d)
  failure="" note=""
  if [[ $mode == fuzz ]]; then
    seconds=$(seconds_for "$name")
    corpus=$corpora/$name
    rm -rf "$corpus" && mkdir -p "$corpus"
    [[ -d $seeds ]] && cp -r "$seeds/." "$corpus/"
    runs=$(runs_per_worker "$name" "$workers")
    echo "fuzzing $name for ${seconds}s${runs:+ or $(grouped $((runs * workers))) executions} in $workers workers"
    # -jobs with as many workers: each worker runs the whole time and writes its
    # own final statistics to fuzz-<n>.log, so the executions sum exactly, and
    # libFuzzer exits non-zero when any worker crashed.
    start=$SECONDS
    (cd "$work" && "$bin" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" ${runs:+-runs="$runs"} -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$name/" "$corpus" >"$work/main.log" 2>&1)
    status=$?
    executions=0
    for log in "$work"/fuzz-*.log; do
      [[ -f $log ]] || continue
      n=$(grep -m1 -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}')
      executions=$((executions + ${n:-0}))
    done
    note="$name: $(grouped "$executions") executions in $workers workers, $((SECONDS - start)) s"
    echo "$note"
    if ((status != 0)); then
      failure="crash found while fuzzing: $(failure_reason "$work"/fuzz-*.log "$work/main.log")"
      for log in "$work"/fuzz-*.log; do
        grep -qE '^SUMMARY: |ERROR: libFuzzer|deadly signal' "$log" && tail -n 40 "$log"
      done
    fi
    time_attr=$((SECONDS - start))
  else
    inputs=()
    [[ -d $corpora/$name ]] && inputs+=("$corpora/$name")
    [[ -d $seeds ]] && inputs+=("$seeds")
    total=0
    ((${#inputs[@]})) && total=$(find "${inputs[@]}" -type f | wc -l)
    start=$SECONDS
    (cd "$work" && "$bin" -runs=0 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$findings/$name/" \
      "${inputs[@]}" >"$work/main.log" 2>&1)
    status=$?
    note="$name: $total inputs replayed"
    echo "$note"
    if ((status != 0)); then
      failure="an input crashes it: $(failure_reason "$work/main.log")"
      tail -n 40 "$work/main.log"
    fi
    time_attr=$((SECONDS - start))
  fi
  if [[ -n $failure ]]; then
    fails=$((fails + 1))
    echo "FAILED: $name: $failure"
    cases+="<testcase classname=\"$class\" name=\"$name\" time=\"$time_attr\"><failure message=\"$(xml_text "$failure")\"/><system-out>$(xml_text "$note")</system-out></testcase>"
  else
    cases+="<testcase classname=\"$class\" name=\"$name\" time=\"$time_attr\"><system-out>$(xml_text "$note")</system-out></testcase>"
  fi
  rm -rf "$work"
done < <(find "$build" -maxdepth 4 -type f -name 'fuzz_*' -perm -u+x | sort)
echo "<testsuite name=\"$class\" tests=\"$count\" failures=\"$fails\">$cases</testsuite>" >"$out"
((count > 0)) || echo "no fuzz targets in $build" >&2
((fails == 0))
