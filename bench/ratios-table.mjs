// Reads the JSON lines of the bench/ratios/ scripts on stdin and prints them
// as one table: figure, Zorvane, peer, ratio, goal, met. A figure without a
// goal is shown for comparison only.

import { readFileSync } from "node:fs";

const rows = readFileSync(0, "utf8")
  .split("\n")
  .filter((line) => line.trim().startsWith("{"))
  .map((line) => JSON.parse(line));

const number = (value) => (value >= 100 ? value.toFixed(0) : value >= 1 ? value.toFixed(2) : value.toPrecision(2));
const table = [["figure", "Zorvane", "peer", "ratio", "goal", "met"]];
for (const row of rows) {
  const ratio = row.peer > 0 ? row.zorvane / row.peer : NaN;
  const goals = [];
  let met = true;
  if (row.goal !== undefined) {
    goals.push(`≤ ${row.goal}×`);
    met &&= ratio <= row.goal;
  }
  if (row.limit !== undefined) {
    goals.push(`≤ ${row.limit} ${row.unit}`);
    met &&= row.zorvane <= row.limit;
  }
  if (row.least !== undefined) {
    goals.push(`≥ ${row.least} ${row.unit}`);
    met &&= row.zorvane >= row.least;
  }
  table.push([
    row.figure,
    `${number(row.zorvane)} ${row.unit}`,
    row.peer === undefined ? "" : `${number(row.peer)} ${row.unit}`,
    Number.isFinite(ratio) ? `${ratio.toFixed(2)}×` : "",
    goals.join(", "),
    goals.length === 0 ? "" : met ? "met" : "not met",
  ]);
}
const widths = table[0].map((_, column) => Math.max(...table.map((row) => [...row[column]].length)));
for (const [index, row] of table.entries()) {
  console.log(row.map((cell, column) => cell + " ".repeat(widths[column] - [...cell].length)).join(" | "));
  if (index === 0) console.log(widths.map((width) => "-".repeat(width)).join("-|-"));
}
