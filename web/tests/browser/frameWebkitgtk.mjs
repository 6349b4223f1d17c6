// The frame in the real WebKitGTK window of a program on the desktop shell, under the content
// security policy the shell serves. Needs the native build; CTest runs it as e2e_frame_webkitgtk, or by hand:
//
//   ZORVANE_E2E_PROGRAM=<build>/tests/e2e/zorvane_e2e_fixture node tests/browser/frameWebkitgtk.mjs
//
// The program embeds web/dist from its build, so build the front end first. Writes the page as
// WebDriver sees it (transparency flattened onto black; the panel paints its own background) to
// test-results/frame-webkitgtk.png.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDisplay, startProgram, waitFor, sleep } from '../../../tests/e2e/harness.mjs';

const program = process.env.ZORVANE_E2E_PROGRAM;
if (!program) throw new Error('Set ZORVANE_E2E_PROGRAM to a program built on the GTK shell.');
const results = join(import.meta.dirname, '..', '..', 'test-results');
mkdirSync(results, { recursive: true });

const display = await startDisplay();
let run;
try {
  run = await startProgram(program, display);
  const { session } = run;
  await waitFor('the page', () => session.execute('return document.readyState === "complete" && !!document.getElementById("root").firstElementChild'));
  await session.execute(`
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));`);
  assert.equal(await session.execute('return document.getElementById("root").firstElementChild.className'), 'background-controller-host');

  const shown = await session.invoke('show_window');
  assert.ok(shown.ok, JSON.stringify(shown));
  assert.ok((await session.invoke('set_window_size', { width: 1280, height: 800 })).ok);
  // The native side switches the mode; the page follows the event as it would from the core.
  assert.ok((await session.invoke('emit_event', { event: 'window-mode', payload: 'panel' })).ok);
  await waitFor('the panel shell', () => session.execute('return !!document.querySelector(".app-shell") && !document.querySelector(".loading-gate")'), 20000);
  await waitFor('the window size', () => session.execute('return innerWidth === 1280 && innerHeight === 800'), 20000);
  // A software-rendered window takes a few seconds for its first full frames of the panel.
  const frameWithin = (ms) =>
    session.executeAsync(
      `const done = arguments[arguments.length - 1];
       requestAnimationFrame(() => done(true));
       setTimeout(() => done(false), ${ms});`,
      [],
      ms + 5000,
    );
  await waitFor('the page to draw frames again', () => frameWithin(250), 30000, 100);
  assert.ok(
    (await session.invoke('emit_event', { event: 'zorvane-notification', payload: 'A native notice, shown unchanged.' })).ok,
  );
  await waitFor('the toast to finish its entrance', () =>
    session.execute(`return Array.from(document.querySelectorAll('.toast')).some((t) => t.textContent.includes('shown unchanged') && getComputedStyle(t).opacity === '1')`),
    20000,
  );
  // Animations off for the picture, without touching the page's styles: endless ones rest at their
  // start, the others at their end.
  await session.execute(`
    for (const animation of document.getAnimations()) {
      if (animation.effect.getComputedTiming().iterations === Infinity) {
        animation.pause();
        animation.currentTime = 0;
      } else {
        animation.finish();
      }
    }`);
  await sleep(100);

  const facts = await session.execute(`
    const root = document.querySelector('.app-shell');
    const style = getComputedStyle(root);
    return {
      classes: root.className,
      purple: style.getPropertyValue('--purple').trim(),
      titlebar: getComputedStyle(document.querySelector('.titlebar')).height,
      columns: getComputedStyle(document.querySelector('.app-layout')).gridTemplateColumns,
      particles: document.querySelectorAll('.particle-field i').length,
      toasts: Array.from(document.querySelectorAll('.toast')).map((t) => t.className + ': ' + t.querySelector('p').textContent),
      violations: window.__violations,
    };`);
  console.log(JSON.stringify(facts, null, 2));
  assert.equal(facts.purple, '#b244ff');
  assert.equal(facts.titlebar, '42px');
  assert.deepEqual(facts.violations, []);

  writeFileSync(join(results, 'frame-webkitgtk.png'), await session.screenshot());
  console.log(`screenshot written to ${join(results, 'frame-webkitgtk.png')}`);
} finally {
  if (run) await run.stop();
  await display.stop();
}
