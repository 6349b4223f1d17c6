// The update from check to installer start in the real program, against a
// loopback HTTPS feed with a throw-away authority and keys made here; and the
// program as a build without the updater's test option makes it, which must
// ignore the test variables.
//
//   ZORVANE_E2E_PROGRAM        the zorvane executable of a test build
//   ZORVANE_E2E_PLAIN_PROGRAM  the same program linked without the test option

import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { sleep, startDisplay, startLoadedProgram } from "../e2e/harness.mjs";
import {
  feedFor,
  feedPath,
  makeAuthority,
  makeKey as makeKeyIn,
  startServer as startServerIn,
  testFeedPath,
} from "../e2e/update_servers.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const plainProgram = process.env.ZORVANE_E2E_PLAIN_PROGRAM;

let display;
let work;
const servers = [];

const makeKey = (name) => makeKeyIn(work, name);

async function startServer(name, routes) {
  const server = await startServerIn(work, name, routes);
  servers.push(server);
  return server;
}

async function startWithFeed(executable, server, key, extra = {}) {
  const temp = mkdtempSync(path.join(work, "tmp-"));
  const shellLog = path.join(temp, "..", `${path.basename(temp)}-shell.jsonl`);
  const scenario = path.join(work, `${path.basename(temp)}-scenario.json`);
  writeFileSync(scenario, JSON.stringify({ shellLog }));
  const run = await startLoadedProgram(executable, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: {
      TMPDIR: temp,
      ZORVANE_SCENARIO: scenario,
      ZORVANE_TEST_UPDATE_BASE: server.base,
      ZORVANE_TEST_UPDATE_PUBKEY: key.publicBase64,
      ZORVANE_TEST_UPDATE_AUTHORITY: path.join(work, "tls", "ca.pem"),
      ...extra,
    },
  });
  return { run, temp, shellLog };
}

let key;
let otherKey;
let packageFile;
let packageBytes;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  work = mkdtempSync(path.join(tmpdir(), "zorvane-update-e2e-"));
  makeAuthority(work);
  key = makeKey("release");
  otherKey = makeKey("other");
  // An executable installer, large enough that the download reports progress several times.
  packageBytes = Buffer.concat([Buffer.from("MZ"), randomBytes(4 * 1024 * 1024)]);
  packageFile = path.join(work, "package.exe");
  writeFileSync(packageFile, packageBytes);
});

after(async () => {
  for (const server of servers) server.kill();
  if (display) await display.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("a checked update downloads with progress, starts its installer and ends the program", async () => {
  const signature = key.sign(packageFile);
  // The feed names the package's address, so the package has a server of its own. It comes
  // in paced pieces, so the page's progress is seen before the program ends even on a busy machine.
  const server = await startServer("release", { "/package.exe": { body_file: packageFile, chunk_size: 65536, pause_ms: 20 } });
  const feedServer = await startServer("feed", { [feedPath]: { body: JSON.stringify(feedFor(server.base, signature)) } });
  const progressLog = path.join(work, "progress.jsonl");
  const { run, temp, shellLog } = await startWithFeed(program, feedServer, key, {
    ZORVANE_TEST_UPDATE_PROGRESS_LOG: progressLog,
  });
  try {
    const checked = await run.session.invoke("check_for_update", {});
    assert.equal(checked.ok, true, JSON.stringify(checked));
    assert.equal(checked.value.version, "0.4.3");
    const feedRequest = feedServer.requests().find((request) => request.path === feedPath);
    assert.equal(feedRequest.accept, "application/json");
    assert.equal(feedRequest.user_agent, "Zorvane/0.4.2");

    // A page listener keeps every progress event; the install is not awaited, the program ends.
    await run.session.execute(`
      window.__progress = [];
      const bridge = window.__ZORVANE_SHELL__;
      const id = bridge.registerCallback((delivery) => window.__progress.push(delivery.payload));
      return bridge.invoke("event.listen", { event: "update-progress", handler: id });`);
    await run.session.execute(`window.__ZORVANE_SHELL__.invoke("install_update", {}).catch(() => {});`);
    // The page is read until the program has gone; what it saw last may die with it.
    let exit = null;
    run.app.exited.then((ended) => (exit = ended));
    let seen = [];
    const deadline = Date.now() + 60000;
    while (exit === null && Date.now() < deadline) {
      const now = await run.session.execute("return window.__progress").catch(() => null);
      if (Array.isArray(now) && now.length >= seen.length) seen = now;
      await sleep(10);
    }
    assert.deepEqual(exit, { code: 0, signal: null }, run.output());

    // Every event as sent, from the test build's record, then what the page saw of them.
    const sent = readFileSync(progressLog, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
    const downloading = sent.slice(0, -1);
    assert.ok(downloading.length > 1, JSON.stringify(sent.slice(0, 3)));
    for (const [i, event] of downloading.entries()) {
      assert.equal(event.event, "downloading");
      assert.equal(event.total, packageBytes.length);
      if (i > 0) assert.ok(event.downloaded > downloading[i - 1].downloaded, JSON.stringify(event));
    }
    assert.equal(downloading.at(-1).downloaded, packageBytes.length);
    assert.deepEqual(sent.at(-1), { event: "installing", downloaded: 0, total: null });
    assert.ok(seen.filter((p) => p.event === "downloading").length > 1, JSON.stringify(seen.slice(0, 3)));
    assert.deepEqual(seen, sent.slice(0, seen.length), "the page gets the events in the order sent");

    // The package in a new folder of its own in the temporary folder, started as its installer.
    const folders = readdirSync(temp).filter((name) => name.startsWith("Zorvane-update-"));
    assert.equal(folders.length, 1, JSON.stringify(readdirSync(temp)));
    const landed = readdirSync(path.join(temp, folders[0]));
    assert.equal(landed.length, 1);
    const installer = path.join(temp, folders[0], landed[0]);
    assert.ok(readFileSync(installer).equals(packageBytes));
    const starts = readFileSync(shellLog, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
    assert.equal(starts.length, 1, JSON.stringify(starts));
    assert.equal(starts[0].operation, "open");
    assert.equal(starts[0].show, 1);
    assert.equal(starts[0].file, installer);
    assert.equal(starts[0].parameters, "/P /R /UPDATE /ARGS --hidden");
  } finally {
    await run.stop();
  }
});

test("a package signed by another key is refused and the program runs on", async () => {
  const signature = otherKey.sign(packageFile);
  const server = await startServer("package", { "/package.exe": { body_file: packageFile } });
  const feedServer = await startServer("other-feed", { [feedPath]: { body: JSON.stringify(feedFor(server.base, signature)) } });
  const { run, temp } = await startWithFeed(program, feedServer, key);
  try {
    assert.equal((await run.session.invoke("check_for_update", {})).value.version, "0.4.3");
    const installed = await run.session.invoke("install_update", {});
    assert.equal(installed.ok, false);
    assert.match(String(installed.error), /^The signed update could not be installed: /);
    assert.deepEqual(readdirSync(temp).filter((name) => name.startsWith("Zorvane-update-")), []);
    const status = await run.session.invoke("get_updater_status", {});
    assert.equal(status.ok, true);
    assert.equal(run.app.exitCode, null);
  } finally {
    await run.stop();
  }
});

test("a stalled server holds neither a check nor a download, and never another update command", async () => {
  // One byte every half second: without bounds of its own, each request would last minutes.
  const trickle = { chunk_size: 1, pause_ms: 500 };
  const server = await startServer("trickle", { "/package.exe": { body_file: packageFile, ...trickle } });
  const feedServer = await startServer("trickle-feed", {
    [feedPath]: { body: JSON.stringify(feedFor(server.base, key.sign(packageFile))), ...trickle },
    [testFeedPath]: { body: JSON.stringify(feedFor(server.base, key.sign(packageFile))) },
  });
  const { run } = await startWithFeed(program, feedServer, key, {
    ZORVANE_TEST_UPDATE_FEED_LIMIT_MS: "3000",
    ZORVANE_TEST_UPDATE_PACE_WINDOW_MS: "3000",
  });
  try {
    // Two stalled checks, then an install with nothing pending: the install answers first.
    await run.session.execute(`
      window.__answers = [];
      const bridge = window.__ZORVANE_SHELL__;
      const note = (name) => (outcome) => window.__answers.push({ name, error: String(outcome) });
      bridge.invoke("check_for_update", {}).then(note("check"), note("check"));
      bridge.invoke("check_for_update", {}).then(note("check"), note("check"));
      bridge.invoke("install_update", {}).then(note("install"), note("install"));`);
    let answers = [];
    const deadline = Date.now() + 20000;
    while (answers.length < 3 && Date.now() < deadline) {
      answers = await run.session.execute("return window.__answers");
      await sleep(50);
    }
    assert.deepEqual(answers, [
      { name: "install", error: "Check for updates before installing." },
      { name: "check", error: "The update service is unavailable: The answer did not arrive within 3 seconds." },
      { name: "check", error: "The update service is unavailable: The answer did not arrive within 3 seconds." },
    ]);

    assert.equal((await run.session.invoke("check_for_update", { channel: "test" })).value.version, "0.4.3");
    const installed = await run.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__ZORVANE_SHELL__.invoke("install_update", {}).then(done, (error) => done(String(error)));`,
      [],
      20000,
    );
    assert.equal(installed, "The signed update could not be installed: Fewer than 65536 bytes arrived in 3 seconds.");
    assert.equal(run.app.exitCode, null);
  } finally {
    await run.stop();
  }
});

test("a build without the test option keeps its release host and asks the test feed nothing", async (t) => {
  if (!plainProgram || !existsSync(plainProgram)) return t.skip("no program without the test option was built");
  const feedServer = await startServer("plain-feed", { [feedPath]: { body: "{}" } });
  const { run } = await startWithFeed(plainProgram, feedServer, key);
  try {
    const status = await run.session.invoke("get_updater_status", {});
    assert.equal(status.value.endpoint, `https://127.0.0.1:47811/halvorn/zorvane${feedPath}`);
    // Its own check goes to the release host, where nothing listens here.
    assert.equal((await run.session.invoke("check_for_update", {})).ok, false);
    // The page's own silent check comes a few seconds after the start.
    await sleep(6000);
    assert.deepEqual(feedServer.requests(), []);
  } finally {
    await run.stop();
  }
});
