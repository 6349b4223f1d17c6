// Navigation → first contentful paint in headless Chromium: the front end's
// production build (web/dist; outside the desktop shell it shows the Tessal at
// once, on its design preview's data) against the bare React page
// (bench/peers/react), each served from loopback, 10 loads each in turns,
// every load in a new page.
//
//   node bench/ratios/first_paint.mjs [build folder]

import path from "node:path";

import { buildPaths, figure } from "../lib/ratio_runs.mjs";

const { web, reactPeer } = buildPaths();
const { launchChromium } = await import(path.join(web, "tests", "browser", "chromium.mjs"));
const { serveDist } = await import(path.join(web, "tests", "browser", "staticServer.mjs"));
const LOADS = 10;
const viewport = { width: 1280, height: 800 };

async function firstPaint(context, url) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  await page.goto(url);
  const handle = await page.waitForFunction(
    () => performance.getEntriesByName("first-contentful-paint")[0]?.startTime,
    undefined,
    { timeout: 30000 },
  );
  const ms = await handle.jsonValue();
  await page.close();
  return ms;
}

const zorvaneServer = await serveDist(path.join(web, "dist"));
const peerServer = await serveDist(reactPeer);
const browser = await launchChromium();
try {
  const zorvane = [];
  const peer = [];
  for (let i = 0; i < LOADS; ++i) {
    zorvane.push(await firstPaint(browser.context, zorvaneServer.url));
    peer.push(await firstPaint(browser.context, peerServer.url));
  }
  figure("navigation → first contentful paint, headless Chromium, median of 10", "ms", zorvane, peer, { goal: 1.3 });
} finally {
  await browser.close();
  await zorvaneServer.close();
  await peerServer.close();
}
