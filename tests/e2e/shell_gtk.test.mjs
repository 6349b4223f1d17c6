// The GTK shell end to end: the program's real window under Xvfb, checked
// through the X server, and its page driven through WebKitWebDriver.
//
//   ZORVANE_E2E_PROGRAM     the program to start (built on the shell)
//   ZORVANE_E2E_ASSET_ROOT  the folder its front end was embedded from
//   ZORVANE_E2E_LOGO        the logo the fixture page borrows
//   ZORVANE_E2E_PAINTS      1 when the page paints without the program's data

import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { endGroup, freePort, sleep, startDisplay, startGroup, startProgram, waitFor, x11 } from "./harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const assetRoot = process.env.ZORVANE_E2E_ASSET_ROOT;
const logo = process.env.ZORVANE_E2E_LOGO;
const paints = process.env.ZORVANE_E2E_PAINTS === "1";

let display;
let run;
let session;
let handle;

before(async () => {
  display = await startDisplay();
  run = await startProgram(program, display);
  session = run.session;
  await waitFor("the page's load event", () => session.execute("return performance.timing.loadEventEnd > 0"));
  const loadEnd = await session.execute("return performance.timing.loadEventEnd");
  console.log(`# start-up to the page's load event: ${loadEnd - run.startedAt} ms`);
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
});

async function windowInfo() {
  const text = await x11(display, "xwininfo", "-id", String(handle));
  const field = (name) => text.match(new RegExp(`${name}:\\s*(.*)`))?.[1].trim();
  return {
    mapState: field("Map State"),
    width: Number(field("Width")),
    height: Number(field("Height")),
    depth: Number(field("Depth")),
    x: Number(field("Absolute upper-left X")),
    y: Number(field("Absolute upper-left Y")),
  };
}

function filesUnder(root) {
  const out = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const file = path.join(dir, name);
      if (statSync(file).isDirectory()) walk(file);
      else out.push("/" + path.relative(root, file).split(path.sep).join("/"));
    }
  };
  walk(root);
  return out;
}

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".woff2": "font/woff2",
};

test("the window exists hidden until a command shows it", async () => {
  const before = await session.invoke("query_window");
  assert.equal(before.ok, true, JSON.stringify(before));
  assert.equal(before.value.visible, false);
  handle = before.value.handle;
  assert.ok(handle > 0);
  assert.equal((await windowInfo()).mapState, "IsUnMapped");

  const shown = await session.invoke("show_window");
  assert.equal(shown.ok, true, JSON.stringify(shown));
  assert.equal(shown.value.visible, true);
  await waitFor("the window to be mapped", async () => (await windowInfo()).mapState === "IsViewable");
});

test("the X server sees a borderless, transparent, kept-above window without taskbar entry", async () => {
  const info = await windowInfo();
  assert.deepEqual([info.width, info.height], [156, 156]);
  assert.equal(info.depth, 32, "an ARGB visual, so the page's transparency reaches the screen");
  // Centred on the 1280 by 800 screen.
  assert.deepEqual([info.x, info.y], [(1280 - 156) / 2, (800 - 156) / 2]);

  const props = await x11(display, "xprop", "-id", String(handle));
  const state = props.match(/_NET_WM_STATE\(ATOM\) = (.*)/)?.[1] ?? "";
  for (const flag of ["_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"])
    assert.ok(state.includes(flag), `${flag} in "${state}"`);
  // Motif hints: the decorations flag is set and no decoration is asked for.
  const motif = props.match(/_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/)?.[1].split(",").map((v) => Number(v.trim()));
  assert.ok(motif && (motif[0] & 0x2) !== 0 && motif[2] === 0, `motif hints ${motif}`);
  assert.match(props, /_NET_WM_NAME\(UTF8_STRING\) = "Zorvane"/);
  assert.match(props, /_NET_WM_ICON\(CARDINAL\) = \s*Icon \(32 x 32\)/);
  assert.match(props, /program specified maximum size: 156 by 156/, "the user cannot resize it");
});

test("sizes the program sets are not clamped to the minimum", async () => {
  for (const size of [64, 156]) {
    const reply = await session.invoke("set_window_size", { width: size, height: size });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    await waitFor(`a ${size} pixel window`, async () => (await windowInfo()).width === size);
    assert.equal((await windowInfo()).height, size);
  }
});

test("a press on a drag region moves the window; a double press does not maximise it", async () => {
  const pointer = process.env.ZORVANE_E2E_X_POINTER;
  const start = await windowInfo();
  const region = await session.execute(
    `const r = [...document.querySelectorAll("[data-zorvane-drag-region]")]
       .map((e) => e.getBoundingClientRect()).find((b) => b.width > 8 && b.height > 8);
     return r ? { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) } : null;`,
  );
  if (!region) return; // this front end shows no drag region before the program's data arrives
  await session.execute(
    `window.__moves = [];
     const shell = window.__ZORVANE_SHELL__;
     shell.invoke("event.listen", { event: "fixture:moved", handler: shell.registerCallback((e) => window.__moves.push(e.payload)) });
     return null;`,
  );
  await sleep(100);
  const [x, y] = [start.x + region.x, start.y + region.y];
  await x11(display, pointer, "drag", String(x), String(y), String(x + 40), String(y + 30));
  await waitFor("the window to follow the drag", async () => (await windowInfo()).x === start.x + 40);
  const moved = await windowInfo();
  assert.deepEqual([moved.x, moved.y, moved.width], [start.x + 40, start.y + 30, 156]);
  const moves = await waitFor("the moved event", async () => {
    const list = await session.execute("return window.__moves");
    return list.some((m) => m.x === moved.x && m.y === moved.y) && list;
  });
  assert.ok(moves.length >= 1);

  await x11(display, pointer, "click", String(x + 40), String(y + 30), "2");
  await sleep(300);
  const after = await windowInfo();
  assert.deepEqual([after.x, after.y, after.width, after.height], [moved.x, moved.y, 156, 156]);
});

test("a close request reaches the program, which can prevent it", async () => {
  await session.execute(
    `window.__closes = 0;
     const shell = window.__ZORVANE_SHELL__;
     shell.invoke("event.listen", { event: "fixture:close-requested", handler: shell.registerCallback(() => window.__closes++) });
     return null;`,
  );
  await sleep(100);
  await x11(display, process.env.ZORVANE_E2E_X_POINTER, "close", String(handle));
  await waitFor("the close request", () => session.execute("return window.__closes === 1"));
  await sleep(200);
  assert.equal((await windowInfo()).mapState, "IsViewable", "the program kept its window");
});

test("the open dialog is a native window; cancelling it answers null", async () => {
  const title = "Choose a test file";
  const answer = session.executeAsync(
    `const [title, done] = arguments;
     window.__ZORVANE_SHELL__.invoke("dialog.open", { options: { title, filters: [{ name: "Text", extensions: ["txt"] }] } })
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    [title],
    30000,
  );
  const dialog = await waitFor("the dialog window", async () => {
    const tree = await x11(display, "xwininfo", "-root", "-tree");
    return tree.match(new RegExp(`(0x[0-9a-f]+) "${title}"`))?.[1];
  }, 15000, 100);
  await x11(display, process.env.ZORVANE_E2E_X_POINTER, "close", dialog);
  assert.deepEqual(await answer, { ok: true, value: null });
});

test("tasks posted from other threads run on the main loop in order", async () => {
  const reply = await session.invoke("post_from_threads");
  assert.deepEqual(reply, { ok: true, value: { ran: 1000, inOrder: true, onMain: true } });
});

test("a window query made on the main thread answers", async () => {
  const reply = await session.invoke("query_window");
  assert.equal(reply.ok, true);
  assert.equal(reply.value.visible, true);
  assert.equal(reply.value.scale, 1);
});

test("the display's monitors and pointer come from GDK", async () => {
  const reply = await session.invoke("display_info");
  assert.equal(reply.ok, true, JSON.stringify(reply));
  assert.equal(reply.value.monitors.length, 1);
  assert.deepEqual(
    (({ x, y, width, height, scale }) => ({ x, y, width, height, scale }))(reply.value.monitors[0]),
    { x: 0, y: 0, width: 1280, height: 800, scale: 1 },
  );
  const [px, py] = reply.value.pointer;
  assert.ok(px >= 0 && px < 1280 && py >= 0 && py < 800, `pointer ${px},${py} on the screen`);
});

test("the policy blocks inline script and eval, allows inline style, refuses other hosts", async () => {
  let hits = 0;
  const server = http.createServer((request, response) => {
    hits++;
    response.setHeader("access-control-allow-origin", "*");
    response.end("reached");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const result = await session.executeAsync(
      `const [url, done] = arguments;
       const out = {};
       const inline = document.createElement("script");
       inline.textContent = "window.__inlineRan = true;";
       document.head.appendChild(inline);
       out.inlineRan = window.__inlineRan === true;
       try { eval("1"); out.evalRan = true; } catch (e) { out.evalRan = false; }
       try { new Function("return 1")(); out.functionRan = true; } catch (e) { out.functionRan = false; }
       const styled = document.createElement("div");
       styled.setAttribute("style", "color: rgb(1, 2, 3)");
       document.body.appendChild(styled);
       out.inlineStyle = getComputedStyle(styled).color;
       styled.remove();
       fetch(url).then((r) => r.text()).then((t) => { out.fetched = t; done(out); },
                                             (e) => { out.fetched = "refused"; done(out); });`,
      [`http://127.0.0.1:${server.address().port}/`],
    );
    assert.deepEqual(result, {
      inlineRan: false,
      evalRan: false,
      functionRan: false,
      inlineStyle: "rgb(1, 2, 3)",
      fetched: "refused",
    });
    assert.equal(hits, 0, "the request never left the page");
  } finally {
    server.close();
  }
});

test("the page's module script with the crossorigin attribute ran", async () => {
  const ran = await session.execute(
    `const root = document.getElementById("root");
     const module = document.querySelector("script[type=module][crossorigin]");
     return { module: !!module, fixture: document.documentElement.dataset.moduleLoaded === "yes",
              react: !!root && Object.keys(root).some((k) => k.startsWith("__reactContainer")),
              bridgeFirst: document.documentElement.dataset.desktopShell };`,
  );
  assert.equal(ran.module, true);
  assert.ok(ran.fixture || ran.react, JSON.stringify(ran));
  if (ran.fixture) assert.equal(ran.bridgeFirst, "yes", "the bridge exists before the page's own code");
});

test("every embedded file is served byte-identical with its content type; unknown paths get the entry page", async () => {
  const paths = filesUnder(assetRoot);
  if (!paths.includes("/branding/zorvane-logo.png")) paths.push("/branding/zorvane-logo.png");
  const expected = {};
  for (const p of paths) {
    const file = existsSync(path.join(assetRoot, p)) ? path.join(assetRoot, p) : logo;
    expected[p] = createHash("sha256").update(readFileSync(file)).digest("hex");
  }
  const index = createHash("sha256").update(readFileSync(path.join(assetRoot, "index.html"))).digest("hex");
  const served = await session.executeAsync(
    `const [paths, done] = arguments;
     const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
     Promise.all(paths.map(async (p) => {
       const response = await fetch(p);
       const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
       return [p, { status: response.status, type: response.headers.get("content-type"), sha: hex(digest),
                    policy: response.headers.get("content-security-policy") }];
     })).then((entries) => done(Object.fromEntries(entries)), (e) => done(String(e)));`,
    [[...paths, "/no/such/file.js", "/assets/missing.css"]],
  );
  assert.equal(typeof served, "object", String(served));
  for (const p of paths) {
    assert.equal(served[p].status, 200, p);
    assert.equal(served[p].sha, expected[p], `${p} byte-identical`);
    assert.equal(served[p].type, contentTypes[path.extname(p)] ?? "application/octet-stream", p);
  }
  for (const missing of ["/no/such/file.js", "/assets/missing.css"]) {
    assert.equal(served[missing].sha, index, `${missing} answers with the entry page`);
    assert.equal(served[missing].type, "text/html; charset=utf-8");
  }
  const policy = served["/index.html"].policy;
  assert.match(policy, /^default-src 'self' customprotocol: asset:; /);
  assert.match(policy, /; script-src 'self' 'sha256-[A-Za-z0-9+/]{43}='; /);
  assert.match(policy, /; style-src 'self' 'unsafe-inline'; /);
});

test("bridge: replies resolve, handler messages reject unchanged, events reach listeners until unlisten", async () => {
  const value = { list: [1, "two", null, { three: 3.5 }], text: "ünï \u2028 \"quoted\" </script>" };
  const echo = await session.invoke("echo", { value });
  assert.deepEqual(echo, { ok: true, value });

  const message = "Nope: «x» \"quoted\"\nsecond line";
  assert.deepEqual(await session.invoke("fail", { message }), { ok: false, error: message });
  // A lone surrogate cannot cross as Unicode text: the call fails instead of hanging.
  const unreadable = await session.invoke("echo", { value: "\ud800" });
  assert.deepEqual(unreadable, { ok: false, error: "The command call could not be read." });
  // A key given twice keeps its last value, and the command learns where the
  // repeats were (a text the page's own bridge never writes, so it is posted raw).
  await session.execute(
    `window.webkit.messageHandlers.zorvane.postMessage(
       '900000 {"command":"echo","command":"echo","args":{"a":1,"a":2,"b":[{"c~/":1,"c~/":2}]}}')`,
  );
  const repeated = await waitFor("the raw call", async () => {
    const last = await session.invoke("last_repeated_keys");
    return last.ok && last.value.length > 0 ? last.value : null;
  });
  assert.deepEqual(repeated, ["/a", "/b/0/c~0~1"]);
  const unknown = await session.invoke("no_such_command");
  assert.equal(unknown.ok, false);
  assert.equal(typeof unknown.error, "string");

  const events = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const shell = window.__ZORVANE_SHELL__;
     const seen = [];
     const handler = shell.registerCallback((event) => seen.push(event));
     (async () => {
       const eventId = await shell.invoke("event.listen", { event: "e2e-ping", handler });
       await shell.invoke("emit_event", { event: "e2e-ping", payload: { n: 1 } });
       await shell.invoke("emit_event", { event: "e2e-other", payload: { n: 9 } });
       await shell.invoke("emit_event", { event: "e2e-ping", payload: { n: 2 } });
       await new Promise((r) => setTimeout(r, 100));
       const beforeUnlisten = seen.length;
       await shell.invoke("event.unlisten", { event: "e2e-ping", eventId });
       await shell.invoke("emit_event", { event: "e2e-ping", payload: { n: 3 } });
       await new Promise((r) => setTimeout(r, 200));
       return { eventId, seen, beforeUnlisten };
     })().then(done, (e) => done({ error: String(e) }));`,
  );
  assert.equal(events.error, undefined, events.error);
  assert.equal(events.beforeUnlisten, 2);
  assert.deepEqual(events.seen, [
    { event: "e2e-ping", id: events.eventId, payload: { n: 1 } },
    { event: "e2e-ping", id: events.eventId, payload: { n: 2 } },
  ]);
});

test("the page cannot navigate the window away from the application's pages", async () => {
  await session.execute(`location.href = "file:///etc/hostname"; return null;`);
  await sleep(300);
  assert.equal(await session.execute("return location.href"), "zorvane://localhost/index.html");
  assert.equal(await session.execute(`return window.open("zorvane://localhost/index.html") === null`), true);
});

test("a screenshot of the shown window is not blank", { skip: !paints && "the page paints only with the program's data" }, async () => {
  const dir = mkdtempSync(path.join(tmpdir(), "zorvane-shot-"));
  try {
    const shot = path.join(dir, "page.png");
    writeFileSync(shot, await session.screenshot());
    const deviation = async (file, crop = []) =>
      Number(await x11(display, "convert", file, ...crop, "-format", "%[fx:standard_deviation]", "info:"));
    assert.ok((await deviation(shot)) > 0.05, "the page's screenshot shows something");

    // What a person sees: the composited screen, cropped to the window.
    const screen = path.join(dir, "screen.png");
    await x11(display, "import", "-window", "root", screen);
    const info = await windowInfo();
    const crop = ["-crop", `${info.width}x${info.height}+${info.x}+${info.y}`, "+repage"];
    assert.ok((await deviation(screen, crop)) > 0.05, "the window shows something on screen");
    // The emblem is round, so the corner stays the desktop showing through.
    const corner = await x11(display, "convert", screen, "-crop", `1x1+${info.x}+${info.y}`, "-format",
                             "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:");
    const root = await x11(display, "convert", screen, "-crop", "1x1+0+0", "-format",
                           "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:");
    assert.equal(corner, root, "the window's corner is transparent");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("without the test's request no inspector port is opened", async () => {
  const [inspector, httpInspector] = [await freePort(), await freePort()];
  const child = startGroup(program, [], {
    env: {
      ...display.env,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspector}`,
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpInspector}`,
    },
  });
  try {
    // Wait until this second program has its window (and so its web context).
    await waitFor("the second program's window", async () => {
      const tree = await x11(display, "xwininfo", "-root", "-tree");
      return (tree.match(/"Zorvane"/g) ?? []).length >= 2;
    }, 20000, 100);
    await sleep(500);
    for (const port of [inspector, httpInspector]) {
      const connected = await new Promise((resolve) => {
        const socket = net.connect(port, "127.0.0.1");
        socket.on("connect", () => (socket.destroy(), resolve(true)));
        socket.on("error", () => resolve(false));
      });
      assert.equal(connected, false, `port ${port} is closed`);
    }
  } finally {
    await endGroup(child);
  }
});
