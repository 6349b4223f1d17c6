import { performance } from "node:perf_hooks";

import { waitFor } from "../../tests/e2e/harness.mjs";

// Prints one line of latency figures: median, 90th percentile, least and most.
export function summary(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  console.log(`${name.padEnd(7)} median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, ` +
              `min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${values.length} opens)`);
}

// Opens the Tessal `count` times: `trigger()` summons it, then the wait is for
// the program's own figure (`lastOpenMs()`, its diagnostics' lastOpenMs) to
// change, and `collapse()` sends it back before the next open. Answers per
// open `wall`, from the trigger until the new figure is seen here (polled every
// 5 ms), and `native`, the program's figure from its show to the page's report.
export async function measureOpens(trigger, { lastOpenMs, collapse, count, timeoutMs = 20000 }) {
  const wall = [];
  const native = [];
  for (let i = 0; i < count; ++i) {
    const before = await lastOpenMs();
    const started = performance.now();
    await trigger();
    const seen = await waitFor(
      "the ready report",
      async () => {
        const now = await lastOpenMs();
        return now !== before && now !== null ? now : null;
      },
      timeoutMs,
      5,
    );
    wall.push(performance.now() - started);
    native.push(seen);
    await collapse();
  }
  return { wall, native };
}
