#!/usr/bin/env bash
# Installs what is missing, checks the native sources' formatting, builds, and
# runs every test: the front end's tests,
# the native unit tests (warnings as errors), the same tests under Address- and
# UndefinedBehaviorSanitizer, the ThreadSanitizer tests, the end-to-end tests,
# the Windows cross build with its portable suites under Wine
# and the fuzzers for a bounded time (each target its own, in up to four
# workers; every input they find is then run again under AddressSanitizer).
# Ends with the line "N passed, N failed".
#
#   ZORVANE_FUZZ_SECONDS  seconds per fuzz target without a time of its own
#                         (default 15); the settings targets' times scale with it
#   ZORVANE_QUICK=1       only the release build's tests (no Windows build, no
#                         sanitizers, no fuzzing)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The CPUs this run may use: a container's CPU quota (cgroup v2 or v1) caps what
# nproc reports, which counts the host's. ZORVANE_JOBS overrides both.
cpu_count() {
  local count quota period
  count=$(nproc)
  if [[ -r /sys/fs/cgroup/cpu.max ]]; then
    read -r quota period </sys/fs/cgroup/cpu.max
  elif [[ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us && -r /sys/fs/cgroup/cpu/cpu.cfs_period_us ]]; then
    quota=$(</sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(</sys/fs/cgroup/cpu/cpu.cfs_period_us)
  fi
  if [[ ${quota:-max} =~ ^[0-9]+$ && ${period:-0} =~ ^[0-9]+$ && $period -gt 0 ]]; then
    local allowed=$(((quota + period - 1) / period))
    ((allowed >= 1 && allowed < count)) && count=$allowed
  fi
  echo "$count"
}
jobs=${ZORVANE_JOBS:-$(cpu_count)}
echo "using $jobs parallel jobs"
junit=$root/build/junit
rm -rf "$junit"
mkdir -p "$junit"
stage_failures=0

stage() { printf '\n=== %s ===\n' "$*"; }
# A stage that cannot even run (install, build) counts as one failed test.
stage_failed() {
  echo "FAILED: $1"
  stage_failures=$((stage_failures + 1))
}

stage "dependencies"
"$root/scripts/install-deps.sh" || stage_failed "installing dependencies"

stage "native: formatting"
"$root/scripts/check-format.sh" || stage_failed "formatting of the native sources"

# The builds below keep line tables only (-g1): the sanitizers' reports and a
# debugger's backtrace still name file and line, without the records of types
# and variables that take about a third of the compile time.
debug_lines=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
release_lines=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
# They link with lld, which writes the sanitizer builds' test executables (a few
# hundred megabytes each) in less than half the time of the default linker.
lld_link=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)

# What the Windows stage builds on is made while the stages before it run: on a
# machine's first run the libraries take a quarter of an hour on two CPUs, and
# Microsoft's packages a download. At the lowest priority they take only the CPU
# time the tests before them leave idle (their waits, their single browser).
prep=$root/build/windows-prep
prep_pids=()
prepare() {  # <name> <command...>: its last line of output in $prep/<name>.out, its log and status beside it
  local name=$1
  shift
  : >"$prep/$name.out"
  (
    nice -n 19 "$@" >"$prep/$name.out" 2>"$prep/$name.log"
    echo $? >"$prep/$name.status"
  ) &
  prep_pids+=($!)
}
if [[ ${ZORVANE_QUICK:-0} != 1 ]]; then
  rm -rf "$prep"
  mkdir -p "$prep"
  prepare libs env ZORVANE_JOBS="$jobs" "$root/scripts/windows-libs.sh"
  if command -v dotnet >/dev/null; then
    [[ -z ${ZORVANE_WEBVIEW2_SDK:-} ]] &&
      prepare webview2 "$root/scripts/nuget-restore.sh" deps/webview2/webview2-sdk.csproj build/native LICENSE.txt
    prepare windows-sdk "$root/scripts/nuget-restore.sh" deps/windows-sdk/windows-sdk.csproj 'c/Include/*/winrt'
  fi
fi
# prepared <name>: prints its log, then its folder when it succeeded.
prepared() {
  [[ -f $prep/$1.log ]] && cat "$prep/$1.log" >&2
  [[ $(cat "$prep/$1.status" 2>/dev/null) == 0 ]] && tail -n 1 "$prep/$1.out"
}

# The Windows, sanitizer and fuzzing builds are made one after another in the
# background, at the lowest priority too, from the moment the front end and the
# Windows libraries are there: they take the CPU time the tests before them
# leave idle (the end-to-end tests' waits, Wine's), and each stage below waits
# only for its own build, whose output it then prints.
#
# Windows: -O2 as in the release build (GCC 12 warns falsely about std::string
# at -O3), without debug information: it would make up most of what each static
# test executable links, and the stage's failures are read from the tests'
# output. Microsoft's packages come from the libraries' cache: the WebView2 SDK
# (unless ZORVANE_WEBVIEW2_SDK names one) and the Windows SDK's Runtime headers,
# which the lock-screen adapter's declarations are held to. Without dotnet the
# build leaves out the web view host and that check.
#
# The sanitizer build makes the unit tests it runs (not the programs that only
# the end-to-end tests start) and the fuzz targets' replayers, which run the
# fuzzing stage's inputs. The fuzzing build has no sanitizers, which would cut
# the executions by more than half.
tsan_tests=0
grep -rqs 'zorvane_tsan_test' tests && tsan_tests=1
until_there() {  # <file in $prep>
  until [[ -e $prep/$1 ]]; do sleep 1; done
}
build_later() {  # <name> <build dir> <configure options...> [--targets <targets...>]
  local name=$1 dir=$2 options=() targets=()
  shift 2
  while (($#)) && [[ $1 != --targets ]]; do
    options+=("$1")
    shift
  done
  (($#)) && shift && targets=(--target "$@")
  {
    nice -n 19 cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null &&
      nice -n 19 cmake --build "$dir" -j"$jobs" "${targets[@]}"
  } >"$prep/build-$name.log" 2>&1
  echo $? >"$prep/build-$name.status"
}
later_builds=
if [[ ${ZORVANE_QUICK:-0} != 1 ]]; then
  (
    until_there front-end-built
    for name in libs windows-sdk webview2; do
      [[ -f $prep/$name.out ]] && until_there "$name.status"
    done
    webview2_sdk=${ZORVANE_WEBVIEW2_SDK:-} windows_sdk=
    [[ -z $webview2_sdk && $(cat "$prep/webview2.status" 2>/dev/null) == 0 ]] && webview2_sdk=$(tail -n 1 "$prep/webview2.out")
    [[ $(cat "$prep/windows-sdk.status" 2>/dev/null) == 0 ]] && windows_sdk=$(tail -n 1 "$prep/windows-sdk.out")
    if [[ $(cat "$prep/libs.status") == 0 ]]; then
      build_later windows build/windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DZORVANE_WINDOWS_LIBS="$(tail -n 1 "$prep/libs.out")" -DZORVANE_WEBVIEW2_SDK="$webview2_sdk" \
        -DZORVANE_WINDOWS_SDK_CPP="$windows_sdk" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DZORVANE_WERROR=ON
    else
      echo "the Windows libraries were not built" >"$prep/build-windows.log"
      echo 1 >"$prep/build-windows.status"
    fi
    build_later asan build/asan -DCMAKE_BUILD_TYPE=Debug "${debug_lines[@]}" "${lld_link[@]}" -DZORVANE_SANITIZE=ON \
      -DZORVANE_BENCH=OFF -DZORVANE_UPDATER_TEST_HOOKS=ON -DZORVANE_WERROR=ON --targets unit_tests fuzzers
    ((tsan_tests)) && build_later tsan build/tsan -DCMAKE_BUILD_TYPE=Debug "${debug_lines[@]}" "${lld_link[@]}" \
      -DZORVANE_TSAN=ON -DZORVANE_BENCH=OFF -DZORVANE_UPDATER_TEST_HOOKS=ON -DZORVANE_GUI=OFF --targets tsan_tests
    CC=clang CXX=clang++ build_later fuzz build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo "${release_lines[@]}" \
      "${lld_link[@]}" -DZORVANE_FUZZ=ON -DZORVANE_FUZZ_SANITIZERS= -DZORVANE_TESTS=OFF -DZORVANE_BENCH=OFF \
      -DZORVANE_GUI=OFF --targets fuzzers
  ) &
  later_builds=$!
fi
# built <name>: waits for that background build, prints its output, and answers whether it succeeded.
built() {
  local since=$SECONDS
  until [[ -f $prep/build-$1.status ]] || ! kill -0 "$later_builds" 2>/dev/null; do sleep 1; done
  cat "$prep/build-$1.log" 2>/dev/null
  echo "$1: waited $((SECONDS - since)) s for its build"
  [[ $(cat "$prep/build-$1.status" 2>/dev/null) == 0 ]]
}

[[ -f web/package.json ]] || { [[ -d $prep ]] && touch "$prep/front-end-built"; }
if [[ -f web/package.json ]]; then
  stage "front end: build and tests"
  (cd web && npm run --silent build) || stage_failed "front-end build"
  [[ -d $prep ]] && touch "$prep/front-end-built"
  (cd web && ZORVANE_JUNIT_DIR="$junit" npm run --silent test:ci) || echo "front-end tests reported failures"
fi

run_ctest() {  # <build dir> <junit name> [ctest args...]
  local dir=$1 name=$2
  shift 2
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --no-tests=ignore \
    --output-junit "$junit/$name.xml" "$@" || true
}

stage "native: release build (warnings as errors)"
if cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${release_lines[@]}" "${lld_link[@]}" -DZORVANE_WERROR=ON -DZORVANE_UPDATER_TEST_HOOKS=ON >/dev/null &&
  cmake --build build/ci -j"$jobs"; then
  run_ctest build/ci native -LE e2e
  # The end-to-end tests each drive a whole desktop (X server, program, web process,
  # WebDriver): at most two side by side, one on a two-CPU machine.
  e2e_jobs=$((jobs < 4 ? jobs : 4))
  ctest --test-dir build/ci -j"$e2e_jobs" --output-on-failure --no-tests=ignore \
    --output-junit "$junit/e2e.xml" -L e2e || true
else
  stage_failed "release build"
fi

if [[ ${ZORVANE_QUICK:-0} != 1 ]]; then
  # The libraries are built once per machine (scripts/windows-libs.sh keeps them
  # outside the clone); the suites run in a fresh Wine session of the stage's own.
  stage "windows: cross build (warnings as errors) and the portable suites under Wine"
  stage_start=$SECONDS
  ((${#prep_pids[@]})) && wait "${prep_pids[@]}"
  prepared libs >/dev/null || stage_failed "building the Windows libraries"
  if command -v dotnet >/dev/null; then
    [[ -z ${ZORVANE_WEBVIEW2_SDK:-} ]] && { prepared webview2 >/dev/null || stage_failed "restoring the WebView2 SDK"; }
    prepared windows-sdk >/dev/null || stage_failed "restoring the Windows SDK's headers"
  else
    [[ -z ${ZORVANE_WEBVIEW2_SDK:-} ]] && nuget_note="the WebView2 host was not built: dotnet is missing and ZORVANE_WEBVIEW2_SDK is unset"
  fi
  if built windows; then
    echo "windows: built after $((SECONDS - stage_start)) s"
    if "$root/scripts/wine-session.sh" start build/windows/wine; then
      run_ctest build/windows windows
      "$root/scripts/wine-session.sh" stop build/windows/wine
      echo "windows: stage done after $((SECONDS - stage_start)) s"
    else
      stage_failed "starting Wine"
    fi
  else
    stage_failed "Windows build"
  fi

  stage "native: AddressSanitizer + UndefinedBehaviorSanitizer"
  asan_built=0
  if built asan; then
    asan_built=1
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      run_ctest build/asan sanitizers -LE 'e2e|tsan'
  else
    stage_failed "sanitizer build"
  fi

  if ((tsan_tests)); then
    stage "native: ThreadSanitizer"
    if built tsan; then
      TSAN_OPTIONS=halt_on_error=1 run_ctest build/tsan tsan -L tsan
    else
      stage_failed "ThreadSanitizer build"
    fi
  fi

  fuzz_workers=$((jobs < 4 ? jobs : 4))
  stage "fuzzing: coverage only, $fuzz_workers workers per target"
  rm -rf build/fuzz-corpus
  if built fuzz; then
    "$root/scripts/run-fuzzers.sh" fuzz build/fuzz build/fuzz-corpus "$fuzz_workers" "$junit/fuzz.xml"
    [[ -f $junit/fuzz.xml ]] || stage_failed "fuzzing wrote no results"
  else
    stage_failed "fuzz build"
  fi

  stage "fuzzing: the inputs found and the seeds, once under AddressSanitizer + UndefinedBehaviorSanitizer"
  if ((asan_built)); then
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$root/scripts/run-fuzzers.sh" replay build/asan build/fuzz-corpus "$junit/fuzz-replay.xml"
    [[ -f $junit/fuzz-replay.xml ]] || stage_failed "the fuzz corpus replay wrote no results"
  else
    stage_failed "replaying the fuzz corpus (no sanitizer build)"
  fi
  wait "$later_builds" 2>/dev/null
fi

stage "summary"
total=0 failed=0 skipped=0
for f in "$junit"/*.xml; do
  [[ -f $f ]] || continue
  t=$(grep -o '<testcase[ >]' "$f" | wc -l)
  x=$(grep -oE '<(failure|error)[ >/]' "$f" | wc -l)
  s=$(grep -oE '<skipped[ >/]' "$f" | wc -l)
  total=$((total + t)) failed=$((failed + x)) skipped=$((skipped + s))
done
failed=$((failed + stage_failures))
passed=$((total - skipped - (failed - stage_failures)))
# Name what failed last, where a log cut to its end still shows it.
python3 - "$junit" <<'PY' || true
import glob, sys, xml.etree.ElementTree as ET
for path in sorted(glob.glob(sys.argv[1] + "/*.xml")):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        print(f"FAILED: {path} unreadable ({error})")
        continue
    for case in root.iter("testcase"):
        if case.find("failure") is not None or case.find("error") is not None:
            suite = case.get("classname") or ""
            print(f"FAILED: {path.rsplit('/', 1)[-1]}: {suite} {case.get('name')}".rstrip())
PY
((skipped)) && echo "$skipped skipped"
[[ -n ${nuget_note:-} ]] && echo "$nuget_note"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
