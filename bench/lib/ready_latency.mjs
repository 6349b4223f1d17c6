// The opens of a latency run: `trigger` (an async function) opens the Tessal,
// and each open is timed until the page has sent "report_tessal_ready" for it;
// a second `trigger` collapses it again. Prints, per open:
//   wall    from the trigger until a new report is seen here (the
//           diagnostics' lastOpenMs changes; polled every 5 ms);
//   native  the program's own figure, from its show to the report.

import { measureOpens as timeOpens, summary } from "./latency_summary.mjs";
import { sleep, waitFor } from "../../tests/e2e/harness.mjs";

// The script's arguments: the zorvane executable and the number of opens (20 at least).
export function latencyArguments(script) {
  const [program, countText = "20"] = process.argv.slice(2);
  if (!program) {
    console.error(`usage: ${script} <zorvane executable> [opens]`);
    process.exit(2);
  }
  return { program, opens: Math.max(20, Number(countText) || 20) };
}

export async function measureOpens(run, trigger, opens) {
  const lastOpenMs = async () => {
    const reply = await run.session.invoke("diagnostics");
    if (!reply.ok) throw new Error(`diagnostics: ${JSON.stringify(reply.error)}`);
    return reply.value.lastOpenMs;
  };
  await waitFor("the page's load event", () => run.session.execute("return performance.timing.loadEventEnd > 0"), 20000);
  await sleep(500);
  const { wall, native } = await timeOpens(trigger, {
    lastOpenMs,
    collapse: async () => {
      await trigger();
      await sleep(400);
    },
    count: opens,
    timeoutMs: 10000,
  });
  summary("wall", wall);
  summary("native", native);
}
