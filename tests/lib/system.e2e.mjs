// The PC controls in the real program on the built-in simulated desktop:
// master volume, a real PNG as the desktop background, and a real PNG fitted
// and staged as the lock-screen JPEG in the user's data folder; and every path
// a command writes or reads refusing a pipe that nobody reads, at once.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  closeSync,
  constants,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  statSync,
  symlinkSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { simControl, startDisplay, startLoadedProgram } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;

let display;
let run;
let scratch;
let dataHome;
const pipes = [];

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  scratch = mkdtempSync(path.join(tmpdir(), "zorvane-system-"));
  dataHome = path.join(scratch, "data");
  execFileSync("convert", ["-size", "1000x1000", "gradient:red-blue", path.join(scratch, "square.png")]);
  // A link in front of the picture: the reply names the file it resolves to.
  symlinkSync(path.join(scratch, "square.png"), path.join(scratch, "chosen.png"));
  run = await startLoadedProgram(program, display, [], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: scratch, XDG_DATA_HOME: dataHome },
  });
});

after(async () => {
  // A program held by a pipe is let go, so that it can be stopped.
  for (const pipe of pipes) {
    try {
      closeSync(openSync(pipe, constants.O_RDONLY | constants.O_NONBLOCK));
    } catch {}
  }
  if (run) await run.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
  if (display) await display.stop();
});

async function invoked(command, args) {
  const reply = await run.session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

test("the master volume set to 30 reads back as 30", async () => {
  assert.deepEqual(await invoked("set_system_volume", { level: 30 }), { level: 30, muted: false });
  assert.deepEqual(await invoked("get_system_audio"), { level: 30, muted: false });
  const refused = await run.session.invoke("set_system_volume", { level: 101 });
  assert.equal(refused.ok, false);
  assert.match(JSON.stringify(refused), /Master volume must be between 0 and 100\./);
});

test("a real PNG becomes the desktop background by its resolved path", async () => {
  const resolved = realpathSync(path.join(scratch, "square.png"));
  assert.equal(await invoked("set_desktop_wallpaper", { path: ` ${path.join(scratch, "chosen.png")} ` }), resolved);
  assert.equal((await simControl(run, { verb: "personalization" })).wallpaper, resolved);
});

test("a real 1000 by 1000 PNG leaves a 1920 by 1080 JPEG that the lock screen names", async () => {
  const resolved = realpathSync(path.join(scratch, "square.png"));
  assert.equal(await invoked("set_lock_screen_wallpaper", { path: path.join(scratch, "chosen.png") }), resolved);
  const folder = path.join(dataHome, "Halvorn", "Zorvane", "data", "lock-screen-images");
  const staged = readdirSync(folder).filter((name) => /^zorvane-lock-screen-\d+00\.jpg$/.test(name));
  assert.equal(staged.length, 1, JSON.stringify(readdirSync(folder)));
  const file = path.join(folder, staged[0]);
  assert.equal((await simControl(run, { verb: "personalization" })).lockScreenImage, file);
  const bytes = readFileSync(file);
  assert.equal(bytes.readUInt16BE(0), 0xffd8);
  assert.equal(execFileSync("identify", ["-format", "%w %h %[colorspace]", file]).toString(), "1920 1080 sRGB");
});

test("a pipe that nobody reads is refused by every command that writes or reads a chosen path", async () => {
  const pipe = path.join(scratch, "pipe.json");
  const picture = path.join(scratch, "pipe.png");
  for (const name of [pipe, picture]) {
    execFileSync("mkfifo", [name]);
    pipes.push(name);
  }
  const cases = [
    ["export_visibility_diagnostics", { path: pipe }, "Diagnostics could not be exported: That path is not a regular file."],
    ["export_settings", { path: pipe }, "Settings could not be saved atomically: That path is not a regular file."],
    ["import_settings", { path: pipe }, "The selected settings file could not be read."],
    ["set_desktop_wallpaper", { path: picture }, "Choose an existing PNG, JPG, JPEG, or BMP image."],
    ["set_lock_screen_wallpaper", { path: picture }, "Choose an existing PNG, JPG, JPEG, or BMP image."],
  ];
  for (const [command, args, message] of cases) {
    // Each answer, and a settings read after it, comes while nobody has opened the pipe.
    const replies = await run.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__ZORVANE_SHELL__;
       const answer = (promise) => promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }));
       Promise.all([answer(bridge.invoke(arguments[0], arguments[1])), answer(bridge.invoke("get_settings", {}))]).then(done);`,
      [command, args],
      5000,
    );
    assert.deepEqual(replies[0], { ok: false, error: message }, command);
    assert.equal(replies[1].ok, true, command);
  }
  assert.ok(statSync(pipe).isFIFO(), "the export left the pipe in place");
});

test("a path holding a NUL, or a relative one where a dialog gives absolute paths, is refused by every path command", async () => {
  const secret = path.join(scratch, "secret.txt");
  execFileSync("sh", ["-c", `printf 'not a picture' > '${secret}'`]);
  const settingsFile = path.join(scratch, "exported.json");
  await invoked("export_settings", { path: settingsFile });
  const outside = path.join(scratch, "outside");
  const cases = [
    ["set_desktop_wallpaper", { path: `${secret}\u0000.png` }, "Choose an existing PNG, JPG, JPEG, or BMP image."],
    ["set_lock_screen_wallpaper", { path: `${secret}\u0000.png` }, "Choose an existing PNG, JPG, JPEG, or BMP image."],
    ["import_settings", { path: `${settingsFile}\u0000.txt` }, "The selected settings file is unavailable."],
    ["export_settings", { path: `${outside}\u0000.json` }, "Settings could not be saved atomically: That path holds a NUL character."],
    ["export_settings", { path: "../outside.json" }, "Settings could not be saved atomically: That path is not absolute."],
    ["export_visibility_diagnostics", { path: `${outside}\u0000.json` }, "Diagnostics could not be exported: That path holds a NUL character."],
    ["export_visibility_diagnostics", { path: "../outside.json" }, "Diagnostics could not be exported: That path is not absolute."],
    ["open_quick_path", { path: `${secret}\u0000.png` }, "That quick-access path is invalid."],
    ["reveal_quick_path", { path: `${secret}\u0000.png` }, "That quick-access path is invalid."],
  ];
  for (const [command, args, message] of cases) {
    const reply = await run.session.invoke(command, args);
    assert.deepEqual(reply, { ok: false, error: message }, `${command} ${JSON.stringify(args)}`);
  }
  const launched = await invoked("launch_workspace", { apps: [{ executable: `${secret}\u0000.exe`, arguments: ["x"] }] });
  assert.deepEqual(launched, ["secret.txt\u0000.exe is not installed at its saved path."]);
  // Nothing was written before the NUL or beside the working folder.
  assert.throws(() => statSync(outside), { code: "ENOENT" });
  assert.throws(() => statSync(path.resolve("../outside.json")), { code: "ENOENT" });
});
