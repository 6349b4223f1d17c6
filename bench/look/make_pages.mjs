// Saves the front end's own look as static pages, so that the same-look peer
// (bench/peers/webkit --look) draws exactly what the program draws and follows
// every change of the look: the production build (web/dist) is opened in
// headless Chromium with a fake shell, shown as the orbit with its open-windows
// category (520 px) and as the collapsed trigger (56 px), and each frame's DOM
// is written out with every stylesheet and picture inlined and no script.
// Writes orbit.html, trigger.html and look.html (both scenes in one document,
// the root's data-scene attribute choosing the one shown, as one web view
// swaps them; "parked" shows neither) into the output folder.
//
//   node bench/look/make_pages.mjs <output folder>

import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const browserDir = path.join(root, "web", "tests", "browser");
const { launchChromium } = await import(path.join(browserDir, "chromium.mjs"));
const { serveDist } = await import(path.join(browserDir, "staticServer.mjs"));
const { desktopWindow, emit, openWithShell } = await import(path.join(browserDir, "frameHarness.mjs"));

const out = process.argv[2];
if (!out) {
  console.error("usage: node bench/look/make_pages.mjs <output folder>");
  process.exit(2);
}

// The windows the look test shows too, so both hold one look.
const windows = {
  windows: ["Notes", "Browser", "Mail", "Music", "Terminal"].map((title, i) => desktopWindow(String(101 + i), title, `${title.toLowerCase()}.exe`)),
  fortniteRunning: false,
  enumerationMs: 1,
};

const scenes = {
  orbit: {
    size: 520,
    async show(page) {
      await emit(page, "tessal-open");
      await page.waitForFunction(() => document.querySelectorAll(".radial-item").length > 0 && !document.querySelector(".loading-gate"));
    },
  },
  trigger: {
    size: 56,
    async show(page) {
      await emit(page, "dock-compact");
      await page.waitForSelector(".zorvane-trigger");
    },
  },
};

// In the page: the stylesheets' rules as text with their pictures and fonts
// inlined, and the body's markup with its pictures inlined, scripts dropped.
function snapshot() {
  const dataUrl = async (url) => {
    const blob = await (await fetch(url)).blob();
    return await new Promise((done) => {
      const reader = new FileReader();
      reader.onload = () => done(reader.result);
      reader.readAsDataURL(blob);
    });
  };
  const inlineUrls = async (text, base) => {
    const found = [...text.matchAll(/url\(\s*(['"]?)([^'")]+)\1\s*\)/g)].filter((m) => !m[2].startsWith("data:"));
    for (const match of found) {
      text = text.split(match[0]).join(`url("${await dataUrl(new URL(match[2], base).href)}")`);
    }
    return text;
  };
  return (async () => {
    let css = "";
    for (const sheet of document.styleSheets) {
      const rules = [...sheet.cssRules].map((rule) => rule.cssText).join("\n");
      css += await inlineUrls(rules, sheet.href ?? document.baseURI);
    }
    const body = document.body.cloneNode(true);
    for (const node of body.querySelectorAll("script, noscript")) node.remove();
    for (const image of body.querySelectorAll("img[src]")) {
      if (!image.src.startsWith("data:")) image.setAttribute("src", await dataUrl(image.src));
    }
    for (const node of body.querySelectorAll("[style*='url(']")) {
      node.setAttribute("style", await inlineUrls(node.getAttribute("style"), document.baseURI));
    }
    const attributes = (element) => [...element.attributes].map((a) => ` ${a.name}="${a.value.replace(/&/g, "&amp;").replace(/"/g, "&quot;")}"`).join("");
    return { css, html: attributes(document.documentElement), body: attributes(document.body), markup: body.innerHTML };
  })();
}

const server = await serveDist(path.join(root, "web", "dist"));
const browser = await launchChromium();
const taken = {};
try {
  for (const [name, scene] of Object.entries(scenes)) {
    const { page, errors } = await openWithShell(browser.context, `${server.url}/`, {
      settings: { reducedMotion: false },
      replies: { list_windows: windows },
      viewport: { width: scene.size, height: scene.size },
    });
    await scene.show(page);
    await page.evaluate(() => document.fonts.ready);
    // Entry transitions finish before the markup is taken.
    await page.waitForTimeout(800);
    taken[name] = await page.evaluate(snapshot);
    if (errors.length > 0) throw new Error(`${name}: ${errors.join("; ")}`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}

const page = (htmlAttributes, title, css, body) =>
  `<!doctype html>\n<html${htmlAttributes}><head><meta charset="utf-8"><title>${title}</title>\n<style>${css}</style></head>\n${body}</html>\n`;
mkdirSync(out, { recursive: true });
for (const [name, scene] of Object.entries(taken)) {
  writeFileSync(path.join(out, `${name}.html`), page(scene.html, name, scene.css, `<body${scene.body}>${scene.markup}</body>`));
}
// One document for both: each scene's body in a box of its own, only the chosen
// one displayed, so a swap is a style change of one view, as the program's is.
const both = page(
  `${taken.orbit.html} data-scene="trigger"`,
  "look",
  `${taken.orbit.css}\nhtml[data-scene="orbit"] #look-trigger, html[data-scene="trigger"] #look-orbit, html[data-scene="parked"] .look-scene { display: none }\n.look-scene { position: fixed; inset: 0 }`,
  `<body${taken.orbit.body}><div id="look-orbit" class="look-scene">${taken.orbit.markup}</div>` +
    `<div id="look-trigger" class="look-scene">${taken.trigger.markup}</div></body>`,
);
writeFileSync(path.join(out, "look.html"), both);
console.error(`look pages written to ${out}`);
