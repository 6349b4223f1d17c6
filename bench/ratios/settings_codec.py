#!/usr/bin/env python3
"""The settings codec against its RapidJSON floor: the default document and the
large one (about 328 KB), each the median over rounds of one benchmark run in
which the two sides alternate. Prints one JSON line per figure.

    bench/ratios/settings_codec.py [build folder]   (else $ZORVANE_BUILD, else build/ci)
    ZORVANE_CODEC_ROUNDS  rounds inside the run (default 7)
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
binary = os.path.join(build, "bench", "settings", "bench_settings_codec_ratio")
if not os.access(binary, os.X_OK):
    sys.exit(f"settings_codec: {binary} is missing; build with benchmarks on first")

env = dict(os.environ)
env.setdefault("ZORVANE_CODEC_ROUNDS", "7")
run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.1"],
                     env=env, capture_output=True, text=True, check=False)
sys.stderr.write(run.stderr)
if run.returncode != 0:
    sys.exit(f"settings_codec: the benchmark failed ({run.returncode})")

times = {}
for entry in json.loads(run.stdout)["benchmarks"]:
    if entry.get("error_occurred"):
        sys.exit(f"settings_codec: {entry['name']}: {entry.get('error_message')}")
    side, document, _ = entry["name"].split("/")
    # Reported in microseconds (the benchmarks' unit).
    times.setdefault((side, document), []).append(entry["real_time"])

figures = [
    ("default", "settings default document, parse + migrate + validate + write", "µs", 1.0),
    ("large", "large document (328 KB)", "ms", 1e-3),
]
for document, figure, unit, scale in figures:
    print(json.dumps({
        "figure": figure,
        "unit": unit,
        "zorvane": round(statistics.median(times[("zorvane", document)]) * scale, 4),
        "peer": round(statistics.median(times[("peer", document)]) * scale, 4),
        "goal": 1.0,
    }, ensure_ascii=False))
