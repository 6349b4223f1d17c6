// Round-trip time of the page bridge in the real GTK window: 1,000 sequential
// invocations of a command that answers at once, timed in the page. WebKit's
// clock has a resolution of one millisecond, so besides the median of single
// calls (a whole number of milliseconds) it prints the median over blocks of
// ten sequential calls, divided by ten, and the mean; all in microseconds.
//
//   node bench/shell_gtk/roundtrip.mjs <program built on the shell> [count]

import { startDisplay, startProgram, waitFor } from "../../tests/e2e/harness.mjs";

const [program, countText = "1000"] = process.argv.slice(2);
if (!program) {
  console.error("usage: roundtrip.mjs <program> [count]");
  process.exit(2);
}
const count = Number(countText);
const display = await startDisplay();
let run;
try {
  run = await startProgram(program, display);
  const { session } = run;
  await waitFor("the page", () => session.execute("return document.readyState === 'complete'"));
  const loadEnd = await session.execute("return performance.timing.loadEventEnd");
  // A hidden page is throttled by WebKit; measure the window as it is used.
  await session.invoke("show_window");
  const times = await session.executeAsync(
    `const [count, done] = arguments;
     const shell = window.__ZORVANE_SHELL__;
     (async () => {
       for (let i = 0; i < 50; i++) await shell.invoke("echo", { value: i });  // warm up
       const times = [];
       const blocks = [];
       const started = performance.now();
       let block = started;
       for (let i = 0; i < count; i++) {
         const t = performance.now();
         await shell.invoke("echo", { value: i });
         const end = performance.now();
         times.push(end - t);
         if (i % 10 === 9) {
           blocks.push((end - block) / 10);
           block = end;
         }
       }
       return { times, blocks, total: performance.now() - started };
     })().then(done, (e) => done({ error: String(e) }));`,
    [count],
    120000,
  );
  if (times.error) throw new Error(times.error);
  const quantile = (values, q) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  };
  const us = (ms) => (ms * 1000).toFixed(0);
  console.log(`bridge round trip, ${count} sequential invocations:`);
  console.log(`  median of single calls ${us(quantile(times.times, 0.5))} us (1 ms clock)`);
  console.log(`  median over blocks of 10 ${us(quantile(times.blocks, 0.5))} us, mean ${us(times.total / count)} us`);
  console.log(`start-up to the page's load event: ${loadEnd - run.startedAt} ms`);
} finally {
  if (run) await run.stop();
  await display.stop();
}
