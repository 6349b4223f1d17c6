// Runs every front-end test: the type check, Vitest, then the Chromium tests against the production build. JUnit
// files go to $ZORVANE_JUNIT_DIR (default test-results/); the exit code is non-zero when any failed.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const web = resolve(import.meta.dirname, '..');
const junitDir = resolve(process.env.ZORVANE_JUNIT_DIR ?? join(web, 'test-results'));
mkdirSync(junitDir, { recursive: true });

const run = (command, args) => spawnSync(command, args, { cwd: web, stdio: 'inherit' }).status ?? 1;

/** A runner that died before reporting still leaves a file whose failure the summary counts. */
function ensureReport(file, suite, status) {
  if (existsSync(file)) return;
  writeFileSync(
    file,
    `<?xml version="1.0" encoding="UTF-8"?>\n<testsuites><testsuite name="${suite}" tests="1" failures="1">` +
      `<testcase name="${suite} run" classname="${suite}"><failure message="the runner exited with ${status} without a report"/></testcase>` +
      `</testsuite></testsuites>\n`,
  );
}

const vitestReport = join(junitDir, 'web-vitest.xml');
const browserReport = join(junitDir, 'web-browser.xml');
rmSync(vitestReport, { force: true });
rmSync(browserReport, { force: true });

// The tests' own types are checked here rather than in the build, so a test file never blocks the
// production bundle; a type error still fails the run and shows as a failed case.
const typecheckReport = join(junitDir, 'web-typecheck.xml');
const typecheck = spawnSync(join(web, 'node_modules/.bin/tsc'), ['--noEmit', '-p', 'tsconfig.test.json'], { cwd: web, encoding: 'utf8' });
process.stdout.write(typecheck.stdout ?? '');
const typeErrors = (typecheck.stdout ?? '').replace(/[<>&"]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;' })[c]);
writeFileSync(
  typecheckReport,
  `<?xml version="1.0" encoding="UTF-8"?>\n<testsuites><testsuite name="typecheck" tests="1" failures="${typecheck.status === 0 ? 0 : 1}">` +
    `<testcase name="front-end sources and tests type-check" classname="typecheck">` +
    (typecheck.status === 0 ? '' : `<failure message="tsc reported errors">${typeErrors}</failure>`) +
    `</testcase></testsuite></testsuites>\n`,
);

const vitest = run(join(web, 'node_modules/.bin/vitest'), [
  'run',
  '--reporter=default',
  '--reporter=junit',
  `--outputFile.junit=${vitestReport}`,
]);
ensureReport(vitestReport, 'vitest', vitest);

const browser = run(process.execPath, [
  '--test',
  '--test-concurrency=1',
  '--test-reporter=spec',
  '--test-reporter-destination=stdout',
  '--test-reporter=junit',
  `--test-reporter-destination=${browserReport}`,
  ...readdirSync(join(web, 'tests/browser'))
    .filter((name) => name.endsWith('.test.mjs'))
    .map((name) => join('tests/browser', name)),
]);
ensureReport(browserReport, 'browser', browser);

// The production bundle's size, raw and compressed, so its growth shows in every run.
try {
  const assets = join(web, 'dist/assets');
  for (const name of readdirSync(assets)) {
    const raw = statSync(join(assets, name)).size;
    const gzip = gzipSync(readFileSync(join(assets, name))).length;
    console.log(`bundle ${name}: ${(raw / 1024).toFixed(1)} KiB raw, ${(gzip / 1024).toFixed(1)} KiB gzip`);
  }
} catch {
  console.log('bundle figures unavailable: no production build');
}

process.exit(typecheck.status === 0 && vitest === 0 && browser === 0 ? 0 : 1);
