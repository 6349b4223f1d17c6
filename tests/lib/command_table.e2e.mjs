// The table of every command (tests/data/commands/command_table.json), the one
// the Windows program answers under Wine, through the real page of the program
// on the built-in simulated desktop: each page of the table in one start, its
// cases in order. A case that names a value of the Windows run (a window, a
// path it chose) or a step on the Windows desktop is that table's own; the
// suites of each area cover those commands here. Events are the Windows
// table's to check (the runtime of its tests records every delivery).
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { isDeepStrictEqual } from "node:util";
import { after, before, test } from "node:test";

import { startDisplay, startLoadedProgram } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const table = JSON.parse(
  readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "data", "commands", "command_table.json"), "utf8"),
);

// The Windows runner's pattern: objects by their keys, arrays by items found anywhere, "~text" inside a text.
function matches(actual, pattern) {
  if (Array.isArray(pattern)) return Array.isArray(actual) && pattern.every((p) => actual.some((item) => matches(item, p)));
  if (pattern !== null && typeof pattern === "object")
    return actual !== null && typeof actual === "object" && !Array.isArray(actual) &&
      Object.entries(pattern).every(([key, value]) => key in actual && matches(actual[key], value));
  if (typeof pattern === "string" && pattern.startsWith("~")) return typeof actual === "string" && actual.includes(pattern.slice(1));
  return isDeepStrictEqual(actual, pattern);
}

function forLinux(base) {
  const { windows: _windows, linux = {}, ...own } = base;
  if ("ok" in linux || "error" in linux || "equals" in linux) {
    delete own.ok;
    delete own.error;
    delete own.equals;
  }
  return { ...own, ...linux };
}

// Left out: a case with a value or a step of the Windows run, and one the table skips here.
const shared = (item) => !item.check && !item.skip && !JSON.stringify(item).includes("${");

let display;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
});

after(async () => {
  if (display) await display.stop();
});

for (const [page, cases] of Object.entries(table.pages)) {
  test(`the table's ${page} commands answer as the table says`, async () => {
    const run = await startLoadedProgram(program, display, []);
    const wrong = [];
    try {
      for (const item of cases.map(forLinux).filter(shared)) {
        const answer = await run.session.invoke(item.command, item.args ?? {});
        let good;
        if ("error" in item) good = !answer.ok && String(answer.error).includes(item.error);
        else if ("equals" in item) good = answer.ok && isDeepStrictEqual(answer.value, item.equals);
        else good = answer.ok && matches(answer.value, item.ok ?? null);
        if (!good) wrong.push(`${item.command} ${JSON.stringify(item.args ?? {})}: ${JSON.stringify(answer).slice(0, 400)}`);
      }
    } finally {
      await run.stop();
    }
    assert.deepEqual(wrong, []);
  });
}
