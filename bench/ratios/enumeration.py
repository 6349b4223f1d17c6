#!/usr/bin/env python3
"""Window enumeration over the simulated desktop: 50 windows with cold icons
against the PNG encoding of the same icons alone, and warm runs at 500 and
2,000 windows. The benchmarks run one at a time, alternating, for several
rounds; each figure is the median. Prints one JSON line per figure.

    bench/ratios/enumeration.py [build folder]   (else $ZORVANE_BUILD, else build/ci)
    ZORVANE_ENUMERATION_ROUNDS  rounds (default 5)
"""
import json
import os
import statistics
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("ZORVANE_BUILD", "build/ci")
if not os.path.isabs(build):
    build = os.path.join(root, build)
binary = os.path.join(build, "bench", "windows", "bench_enumerate_windows")
if not os.access(binary, os.X_OK):
    sys.exit(f"enumeration: {binary} is missing; build with benchmarks on first")

NAMES = {
    "cold50": "BM_EnumerateWindowsColdIcons/50",
    "encode50": "BM_EncodeIconsAlone/50",
    "warm500": "BM_EnumerateWindowsWarmIcons/500",
    "warm2000": "BM_EnumerateWindowsWarmIcons/2000",
}


def run(name):
    """Milliseconds per enumeration of one benchmark, run on its own."""
    result = subprocess.run(
        [binary, f"--benchmark_filter=^{NAMES[name]}$", "--benchmark_format=json",
         "--benchmark_min_time=0.2"],
        capture_output=True, text=True, check=False)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        sys.exit(f"enumeration: {NAMES[name]} failed ({result.returncode})")
    (entry,) = json.loads(result.stdout)["benchmarks"]
    if entry.get("error_occurred"):
        sys.exit(f"enumeration: {NAMES[name]}: {entry.get('error_message')}")
    return entry["real_time"]  # the benchmarks report milliseconds


rounds = int(os.environ.get("ZORVANE_ENUMERATION_ROUNDS", "5"))
times = {name: [] for name in NAMES}
for _ in range(rounds):
    for name in NAMES:
        times[name].append(run(name))
median = {name: round(statistics.median(values), 4) for name, values in times.items()}

lines = [
    {"figure": "enumeration of 50 windows with cold icons", "unit": "ms",
     "zorvane": median["cold50"], "peer": median["encode50"], "goal": 1.5},
    {"figure": "enumeration of 500 windows, warm icon cache", "unit": "ms",
     "zorvane": median["warm500"], "limit": 0.5},
    # Its floor is the warm run at 500 windows: the cost must stay linear.
    {"figure": "2,000 windows, warm", "unit": "ms",
     "zorvane": median["warm2000"], "peer": median["warm500"], "goal": 5.0},
]
for line in lines:
    print(json.dumps(line, ensure_ascii=False))
