// Prints one line of latency figures: median, 90th percentile, least and most.
export function summary(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  console.log(`${name.padEnd(7)} median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, ` +
              `min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (${values.length} opens)`);
}
