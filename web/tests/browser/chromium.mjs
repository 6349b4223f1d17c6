// Debian's headless Chromium, with a fresh profile and nothing that reaches the network on its own. The headless
// shell draws pages as the browser does without the browser's own window and interface, for about half the CPU time.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

// Under software rendering every running endless animation (the orbit's turn, the particles, the
// glows) repaints the page each frame, for as long as the page is open. Pages of cases that do not
// look at motion hold each such loop where it stands once it has started; finite animations and
// transitions play as they would.
function holdEndlessAnimations() {
  let queued = false;
  const hold = () => {
    queued = false;
    if (window.__zorvaneKeepMotion) return;
    for (const animation of document.getAnimations()) {
      if (animation.playState === 'running' && animation.effect?.getComputedTiming().iterations === Infinity) animation.pause();
    }
  };
  const queue = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(hold);
  };
  // A screenshot with animations disabled cancels and replays the loops: the replay starts again.
  for (const type of ['animationstart', 'animationiteration']) window.addEventListener(type, queue, true);
}

/** Leaves the endless animations of `page` running: for cases that look at motion. Call before it loads. */
export const keepMotion = (page) => page.addInitScript(() => {
  window.__zorvaneKeepMotion = true;
});

export async function launchChromium() {
  const profile = await mkdtemp(join(tmpdir(), 'zorvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium-headless-shell',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  await context.addInitScript(holdEndlessAnimations);
  const initial = new Set(context.pages());
  return {
    context,
    /** Closes every page a case opened and left open, so none keeps painting into the next case. */
    closeLeftPages: () => Promise.all(context.pages().filter((page) => !initial.has(page)).map((page) => page.close())),
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
