// The real program where outside probes found it wanting: files and folders
// picked in the real GTK file dialogs with real key presses (no GTK warning on
// standard error), the window commands' answers to handle texts that do not
// parse, and a burst of update checks against a stalled feed under a low
// open-file limit.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable of a test build
//   ZORVANE_E2E_X_POINTER  the XTest helper (tests/e2e/x_pointer.cpp)

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { runToExit, settingsFile, sleep, startDisplay, startLoadedProgram, waitFor, x11 } from "../e2e/harness.mjs";
import { feedPath, makeAuthority, makeKey, startServer } from "../e2e/update_servers.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const xInput = process.env.ZORVANE_E2E_X_POINTER;

let display;
let work;

before(async () => {
  display = await startDisplay({ size: "1280x1024" });
  work = mkdtempSync(path.join(tmpdir(), "zorvane-hard-cases-"));
});

after(async () => {
  if (display) await display.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

// The X id and geometry of the mapped top-level window titled `title`.
async function mappedWindow(title) {
  return waitFor(
    `the window "${title}"`,
    async () => {
      const tree = await x11(display, "xwininfo", "-root", "-tree");
      const id = tree.match(new RegExp(`(0x[0-9a-f]+) "${title}"`))?.[1];
      if (!id) return null;
      const info = await x11(display, "xwininfo", "-id", id);
      if (!info.includes("Map State: IsViewable")) return null;
      const field = (name) => Number(info.match(new RegExp(`${name}:\\s*(-?\\d+)`))[1]);
      return { id, x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"), width: field("Width"), height: field("Height") };
    },
    15000,
    100,
  );
}

const gtkWarnings = (text) => text.split("\n").filter((line) => /(Gtk|GLib|GLib-GObject)-(CRITICAL|WARNING)/.test(line));

test("a file, a folder and a save path picked in the real dialogs come back without a GTK warning", async () => {
  const chosen = path.join(work, "picked file.txt");
  writeFileSync(chosen, "picked\n");
  const folder = path.join(work, "picked-folder");
  mkdirSync(folder);
  const saved = path.join(work, "export", "zorvane-settings.json");
  mkdirSync(path.dirname(saved));
  // The options the page's own pickers send (Quick Access and the settings export).
  const cases = [
    { kind: "open", options: { title: "Add a file to Zorvane Quick Access", directory: false, multiple: false }, typed: chosen },
    // The folder dialog opens in the folder: its accept button takes the folder shown.
    { kind: "open", options: { title: "Add a folder to Zorvane Quick Access", directory: true, multiple: false, defaultPath: folder }, answer: folder },
    {
      kind: "save",
      options: {
        title: "Export Zorvane settings",
        defaultPath: "zorvane-settings.json",
        filters: [{ name: "JSON settings", extensions: ["json"] }],
      },
      typed: saved,
    },
  ];
  // No session bus here: the dialog keeps its own settings in memory, not in dconf.
  const run = await startLoadedProgram(program, display, [], { settings: { tutorialSeen: true }, env: { GSETTINGS_BACKEND: "memory" } });
  try {
    const seen = [];
    for (const { kind, options, typed, answer = typed } of cases) {
      const reply = run.session.executeAsync(
        `const [kind, options, done] = arguments;
         window.__ZORVANE_SHELL__.invoke("dialog." + kind, { options })
           .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        [kind, options],
        30000,
      );
      const dialog = await mappedWindow(options.title);
      await sleep(500);
      const opened = run.output().length;
      // Control+L opens the location field (a save dialog's name field has the focus already).
      if (typed) {
        await x11(display, xInput, "key", dialog.id, kind === "save" ? "ctrl+a" : "ctrl+l");
        await sleep(300);
        await x11(display, xInput, "type", dialog.id, typed);
        await sleep(300);
      }
      const typedAt = run.output().length;
      // The accept button sits in the lower right corner.
      await x11(display, xInput, "click", String(dialog.x + dialog.width - 50), String(dialog.y + dialog.height - 24));
      assert.deepEqual(await reply, { ok: true, value: answer }, options.title);
      await sleep(300);
      const output = run.output();
      seen.push({
        dialog: options.title,
        typing: gtkWarnings(output.slice(opened, typedAt)),
        picking: gtkWarnings(output.slice(typedAt)),
      });
    }
    // GTK itself now and then warns while Control+L is still being delivered: the
    // dialog swaps in its location field mid-event and the key reaches a widget not
    // yet realized. That is the dialog's own affair and only noted; the pick must be quiet.
    for (const { dialog, typing } of seen) if (typing.length > 0) console.log(`# ${dialog}, while typing: ${typing.join(" | ")}`);
    assert.deepEqual(
      seen.map(({ dialog, picking }) => ({ dialog, picking })),
      cases.map(({ options }) => ({ dialog: options.title, picking: [] })),
    );
  } finally {
    await run.stop();
  }
});

test("minimize_target_if_foreground refuses the handle texts the other window commands refuse", async () => {
  const run = await startLoadedProgram(program, display, ["--hidden"], { settings: { tutorialSeen: true } });
  // An argument error names its command: the rest of the text must match.
  const answer = async (command, args) => {
    const reply = await run.session.invoke(command, args);
    return reply.ok ? { ok: true, value: reply.value } : { ok: false, error: String(reply.error).replaceAll(command, "COMMAND") };
  };
  const unparsable = ["", "abc", "12abc", "-", "+", "0x1F", " 12", "12 ", "1.5", "1e3", "٣", "18446744073709551616", "9223372036854775808", "-9223372036854775809"];
  const cases = [
    ...unparsable.map((hwnd) => ({ args: { hwnd }, parses: false })),
    { args: { hwnd: null }, parses: false },
    { args: {}, parses: false },
    ...[12, 1.5, 1e20, true, ["12"]].map((hwnd) => ({ args: { hwnd }, parses: false })),
    // Handles that parse but name no window: only the foreground test's answer differs.
    { args: { hwnd: "12345" }, parses: true },
    { args: { hwnd: "-9223372036854775808" }, parses: true },
    { args: { hwnd: "+7" }, parses: true },
  ];
  try {
    for (const { args, parses } of cases) {
      const foreground = await answer("minimize_target_if_foreground", args);
      const minimise = await answer("minimize_target", args);
      const activate = await answer("activate_window", args);
      const what = JSON.stringify(args);
      if (parses) {
        assert.deepEqual(foreground, { ok: true, value: false }, what);
        assert.deepEqual(minimise, { ok: false, error: "That window is no longer open." }, what);
        continue;
      }
      assert.equal(foreground.ok, false, `${what}: ${JSON.stringify(foreground)}`);
      assert.deepEqual(foreground, minimise, what);
      assert.deepEqual(foreground, activate, what);
      if (typeof args.hwnd === "string") assert.equal(foreground.error, "The selected window is no longer valid.", what);
    }
  } finally {
    await run.stop();
  }
});

// What /proc says of a process: open descriptors, threads and CPU seconds used.
function processFigures(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  const ticks = Number(fields[11]) + Number(fields[12]);
  return {
    threads: Number(status.match(/^Threads:\s+(\d+)/m)[1]),
    cpuSeconds: ticks / 100,
  };
}

test("400 checks against a stalled feed under 256 descriptors leave saves and a second start working", async () => {
  makeAuthority(work);
  const key = makeKey(work, "release");
  // The feed answers its headers and then nothing, to as many as ask.
  const server = await startServer(work, "stalled", { [feedPath]: { body: "{}".repeat(64), stall_after: 0 } }, { lifetime: 60, maxRequests: 1000 });
  const feedLimitMs = 8000;
  const run = await startLoadedProgram("prlimit", display, ["--nofile=256:256", program, "--hidden"], {
    settings: { tutorialSeen: true },
    env: {
      ZORVANE_TEST_UPDATE_BASE: server.base,
      ZORVANE_TEST_UPDATE_PUBKEY: key.publicBase64,
      ZORVANE_TEST_UPDATE_AUTHORITY: path.join(work, "tls", "ca.pem"),
      ZORVANE_TEST_UPDATE_FEED_LIMIT_MS: String(feedLimitMs),
    },
  });
  const pid = run.app.pid;
  try {
    const before = processFigures(pid);
    await run.session.execute(`
      window.__checks = [];
      for (let i = 0; i < 400; ++i)
        window.__ZORVANE_SHELL__.invoke("check_for_update", {}).then(
          () => window.__checks.push("offered"), (error) => window.__checks.push(String(error)));`);
    await waitFor("the feed's first request", () => server.requests().length > 0, 10000);
    await sleep(500);
    const descriptors = readdirSync(`/proc/${pid}/fd`).length;
    console.log(`# descriptors open during the burst: ${descriptors} of 256; feed requests: ${server.requests().length}`);
    assert.ok(descriptors < 128, `${descriptors} descriptors open during the burst`);

    const current = await run.session.invoke("get_settings", {});
    assert.equal(current.ok, true, JSON.stringify(current));
    const changed = { ...current.value, dockPersistent: !current.value.dockPersistent };
    const saved = await run.session.invoke("save_settings", { settings: changed });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    assert.equal(JSON.parse(readFileSync(settingsFile(run.env.XDG_CONFIG_HOME), "utf8")).dockPersistent, changed.dockPersistent);

    const { code, output } = await runToExit(program, ["--hidden"], run.env, 10000);
    assert.equal(code, 0, output);

    // A listener retrying a refused accept would use a whole core meanwhile.
    const idleFrom = processFigures(pid).cpuSeconds;
    await sleep(1000);
    const idleCpu = processFigures(pid).cpuSeconds - idleFrom;
    assert.ok(idleCpu < 0.5, `the program used ${idleCpu} s of CPU in one second while the checks stalled`);

    const answers = await waitFor(
      "every check's answer",
      () => run.session.execute("return window.__checks.length === 400 ? window.__checks : null"),
      feedLimitMs + 15000,
      200,
    );
    assert.equal(new Set(answers).size, 1, JSON.stringify([...new Set(answers)]));
    assert.notEqual(answers[0], "offered");
    // The workers of the burst end with their tasks.
    await waitFor("the burst's workers to end", () => processFigures(pid).threads <= before.threads + 4, 5000, 100);
  } finally {
    server.kill();
    await run.stop();
  }
});
