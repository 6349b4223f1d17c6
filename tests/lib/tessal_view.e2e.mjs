// The tessal view in the real program on a 1920x1080 screen: the built-in
// desktop's windows as cards with their icons, a click on a card that switches
// and collapses, a closed window that moves the selection, Quick Actions'
// Minimize, and live previews over a desktop whose windows give thumbnails.
// Geometry comes from the X server, screenshots from the composited screen.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable
//   ZORVANE_E2E_ARTIFACTS  folder for the screenshots (a temporary one if unset)
//   ZORVANE_E2E_X_POINTER  the X input helper (clicks as the user's mouse)

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { expectWindowGeometry, simControl, sleep, startDisplay, startLoadedProgram, waitFor, x11 } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const xPointer = process.env.ZORVANE_E2E_X_POINTER;
const artifacts = process.env.ZORVANE_E2E_ARTIFACTS || mkdtempSync(path.join(tmpdir(), "zorvane-tessal-view-"));
mkdirSync(artifacts, { recursive: true });

// The view's window centred on the screen, and a medium trigger against the right edge.
const view = { x: 270, y: 110, width: 1380, height: 860 };
const triggerRight = { x: 1852, y: 512, width: 56, height: 56 };
// The built-in desktop's listed windows: the tool window, the cloaked one and the shell's own are not.
const builtInTitles = [
  "Zorvane release notes \u2014 Mozilla Firefox",
  "startup.cpp - zorvane - Visual Studio Code",
  "Windows PowerShell",
  "notes.txt - Notepad",
  "Spotify Premium",
  "Task Manager",
];

let display;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
});

after(async () => {
  if (display) await display.stop();
});

const expectGeometry = (what, expected) => expectWindowGeometry(display, what, expected, "Zorvane", 10000);

// The screen once the page has come to rest (no finite animation or transition running) and
// painted it: two animation frames, then a moment for the compositor.
async function screenshot(session, name) {
  await waitFor(
    "the page at rest",
    () =>
      session.execute(
        "return document.getAnimations().every((a) => a.playState !== 'running' || a.effect.getTiming().iterations === Infinity)",
      ),
    30000,
    100,
  );
  await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)));", [], 30000);
  await sleep(500);
  const file = path.join(artifacts, name);
  await x11(display, "import", "-window", "root", file);
  return file;
}

async function invoked(session, command, args) {
  const reply = await session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

const startRun = (env = {}) =>
  startLoadedProgram(program, display, ["--hidden"], { settings: { tutorialSeen: true, dockEdge: "right" }, env });

// The cards as the page shows them, in list order.
const cards = (session) =>
  session.execute(`return [...document.querySelectorAll('.tessal-card-position')].map((card) => ({
    title: card.querySelector('h2').textContent,
    selected: card.classList.contains('selected'),
    badge: card.querySelector('.preview-badge').textContent,
    status: card.querySelector('.card-status')?.textContent ?? '',
    icon: card.querySelector('.app-icon img')?.naturalWidth ?? 0,
  }))`);

async function openView(run) {
  assert.equal(await invoked(run.session, "set_window_mode", { mode: "tessal" }), null);
  await expectGeometry("the tessal view", { ...view, mapState: "IsViewable" });
  return waitFor(
    "the cards",
    async () => {
      const shown = await cards(run.session);
      return shown.length > 0 && shown.some((card) => card.selected) ? shown : null;
    },
    30000,
    100,
  );
}

const toasts = (session) => session.execute("return [...document.querySelectorAll('.toast')].map((t) => t.textContent)");

// Clicks through the X server, as the user's mouse, at a page point.
const click = (point) =>
  x11(display, xPointer, "click", String(Math.round(view.x + point.x)), String(Math.round(view.y + point.y)));

// The centre of the selected card's preview, once the card has come to rest in the middle of the
// stage (a busy machine paints slowly). Neither an unchanged place nor the absence of a running
// transition is enough on its own: a loaded page was seen to hold the newly selected card at its
// old place for longer than the reads apart, so the card must also be in the middle and on top at
// that point.
async function selectedCardAtRest(session) {
  const centre = () =>
    session.executeAsync(
      `const done = arguments[0];
       requestAnimationFrame(() => requestAnimationFrame(() => {
         const moving = document.getAnimations().some((a) => a.playState === 'running' && a.effect.getTiming().iterations !== Infinity);
         const card = document.querySelector('.tessal-card-position.selected');
         const box = card.getBoundingClientRect();
         const stage = card.closest('.tessal-stage').getBoundingClientRect();
         const r = card.querySelector('.preview-frame').getBoundingClientRect();
         const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
         const middle = Math.abs(box.left + box.width / 2 - (stage.left + stage.width / 2)) < 2;
         const onTop = document.elementFromPoint(x, y)?.closest('.tessal-card-position') === card;
         done({ rest: !moving && middle && onTop, x, y, title: card.querySelector('h2').textContent });
       }));`,
      [],
      20000,
    );
  return waitFor(
    "the selected card at rest",
    async () => {
      const { rest, ...first } = await centre();
      if (!rest) return null;
      await sleep(400);
      const { rest: still, ...second } = await centre();
      return still && JSON.stringify(first) === JSON.stringify(second) ? second : null;
    },
    20000,
    100,
  );
}

describe("the built-in desktop", () => {
  let run;
  before(async () => {
    run = await startRun();
  });
  after(async () => {
    if (run) await run.stop();
  });

  test("lists its six windows, each card with its icon in icon mode", async () => {
    await openView(run);
    const shown = await waitFor(
      "the icons decoded",
      async () => {
        const now = await cards(run.session);
        return now.length === builtInTitles.length && now.every((card) => card.icon > 0) ? now : null;
      },
      20000,
      100,
    );
    assert.deepEqual(shown.map((card) => card.title).sort(), [...builtInTitles].sort());
    for (const card of shown) {
      assert.equal(card.badge, "ICON MODE", card.title);
      assert.equal(card.icon, 32, `${card.title} shows its 32-pixel icon`);
    }
    assert.equal(shown.filter((card) => card.selected).length, 1);
    // The loop has asked for previews and been told none is live: still icons.
    await waitFor("a preview answer", () => run.session.execute("return document.querySelectorAll('.preview-badge').length > 0"));
    await sleep(700);
    assert.deepEqual([...new Set((await cards(run.session)).map((card) => card.badge))], ["ICON MODE"]);
    await screenshot(run.session, "tessal-view.png");
  });

  test("a click on the card of the second window switches to it and collapses; it heads the next list", async () => {
    const listed = await invoked(run.session, "list_windows");
    await run.session.execute("document.querySelectorAll('.selection-rail button')[1].click()");
    const target = await selectedCardAtRest(run.session);
    assert.equal(target.title, (await cards(run.session))[1].title);
    assert.notEqual(listed.windows[0].title, target.title);
    await click(target);
    await expectGeometry("the trigger after the switch", { ...triggerRight, mapState: "IsViewable" });
    const after = await invoked(run.session, "list_windows");
    assert.equal(after.windows[0].title, target.title);
  });

  test("closing the selected window shows Window closed and selects the next", async () => {
    await openView(run);
    // The reopened view's scan puts the switched-to, still selected window first.
    const shown = await waitFor("the rescanned list", async () => {
      const now = await cards(run.session);
      return now[0]?.selected ? now : null;
    }, 20000, 100);
    const index = 0;
    const listed = await invoked(run.session, "list_windows");
    const selected = listed.windows.find((window) => window.title === shown[index].title);
    const closed = await simControl(run, { verb: "close", handle: Number(selected.hwnd) });
    assert.equal(closed.ok, true, JSON.stringify(closed));
    // The periodic scan finds it gone.
    await waitFor("the Window closed toast", async () => (await toasts(run.session)).some((t) => t.includes("Window closed")), 20000, 100);
    const now = await cards(run.session);
    assert.deepEqual(now.map((card) => card.title), shown.filter((_, i) => i !== index).map((card) => card.title));
    // The next window is now the first one.
    assert.equal(now.find((card) => card.selected)?.title, shown[1].title);
  });

  test("Quick Actions' Minimize sends the command and the card shows it minimised", async () => {
    // A window that is neither minimised nor elevated.
    const title = (await cards(run.session)).find((card) => card.status === "READY" || card.status === "MAXIMIZED")?.title;
    assert.ok(title);
    await run.session.execute(
      `const titles = [...document.querySelectorAll('.tessal-card-position h2')].map((n) => n.textContent);
       document.querySelectorAll('.selection-rail button')[titles.indexOf(arguments[0])].click();`,
      title,
    );
    // The toast of the closed window covers the button until it fades.
    const button = await waitFor(
      "the Quick Actions button uncovered",
      () =>
        run.session.execute(`const button = document.querySelector('.quick-action-button');
          const r = button.getBoundingClientRect(); const x = r.left + r.width / 2; const y = r.top + r.height / 2;
          return button.contains(document.elementFromPoint(x, y)) ? { x, y } : null;`),
      20000,
      100,
    );
    await click(button);
    await waitFor("Minimize focused in Quick Actions", () => run.session.execute("return document.activeElement?.textContent?.startsWith('Minimize')"), 10000);
    await screenshot(run.session, "tessal-quick-actions.png");
    await run.session.execute("document.activeElement.click()");
    await waitFor("Command sent", async () => (await toasts(run.session)).some((t) => t.includes("Command sent")), 10000, 100);
    await waitFor(
      "the minimised card",
      async () => (await cards(run.session)).find((card) => card.title === title)?.status === "MINIMIZED · WILL RESTORE",
      10000,
      100,
    );
    assert.equal(await run.session.execute("return document.querySelector('.quick-modal') === null"), true);
  });
});

describe("a desktop whose windows give thumbnails", () => {
  let run;
  let folder;
  before(async () => {
    folder = mkdtempSync(path.join(tmpdir(), "zorvane-scenario-"));
    const scenario = {
      processes: [
        { id: 5001, image: "C:\\Apps\\one.exe" },
        { id: 5002, image: "C:\\Apps\\two.exe" },
      ],
      windows: [1, 2, 3, 4].map((n) => ({
        handle: 0x3000 + n,
        process: n % 2 ? 5001 : 5002,
        title: `Live ${n}`,
        bounds: [100 * n, 100, 100 * n + 800, 700],
      })),
      foreground: 0x3001,
    };
    const file = path.join(folder, "scenario.json");
    writeFileSync(file, JSON.stringify(scenario));
    run = await startRun({ ZORVANE_SCENARIO: file });
  });
  after(async () => {
    if (run) await run.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("the in-range cards go live, and Quick Actions returns them to icons until it closes", async () => {
    await openView(run);
    const badges = () =>
      run.session.execute("return [...document.querySelectorAll('.tessal-card-position .preview-badge')].map((b) => b.textContent)");
    const live = async () => (await badges()).filter((text) => text === "LIVE DWM").length;
    // Frames come slowly on a busy machine, so the loop's answers are waited for generously.
    await waitFor("live previews", async () => (await live()) === 3, 30000, 100);
    // Three rectangles at most: the first three in-range cards in list order.
    assert.deepEqual(await badges(), ["LIVE DWM", "LIVE DWM", "LIVE DWM", "ICON MODE"]);
    await screenshot(run.session, "tessal-live.png");
    await run.session.execute("document.querySelector('.quick-action-button').click()");
    await waitFor("icon mode behind Quick Actions", async () => (await live()) === 0, 10000, 100);
    await run.session.execute("document.querySelector('.quick-modal .modal-close').click()");
    await waitFor("live previews again", async () => (await live()) === 3, 30000, 100);
  });
});
