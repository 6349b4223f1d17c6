// Imports inside the front end run one way: no module reaches itself again through what it imports,
// type-only imports included, so a screen never depends on the frame that mounts it.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, test } from 'vitest';

const sourceRoot = resolve(import.meta.dirname, '../../src');
const extensions = ['.ts', '.tsx'];

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return extensions.some((extension) => name.endsWith(extension)) ? [path] : [];
  });
}

/** The project files a module imports or re-exports from, found by their relative specifiers. */
function importedFiles(file: string, source: string, known: Set<string>): string[] {
  const specifiers = [...source.matchAll(/(?:^|\n)\s*(?:import|export)\b[^'"]*?from\s*['"](\.{1,2}\/[^'"]+)['"]/g)];
  const sideEffects = [...source.matchAll(/(?:^|\n)\s*import\s*['"](\.{1,2}\/[^'"]+)['"]/g)];
  return [...specifiers, ...sideEffects].flatMap(([, specifier]) => {
    const base = resolve(dirname(file), specifier);
    const candidates = [base, ...extensions.map((e) => base + e), ...extensions.map((e) => join(base, 'index' + e))];
    const found = candidates.find((candidate) => known.has(candidate));
    return found ? [found] : [];
  });
}

/** Every circle as the chain of files that closes it, each found once from its first file. */
function importCircles(graph: Map<string, string[]>): string[][] {
  const circles: string[][] = [];
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const visit = (file: string) => {
    state.set(file, 'open');
    path.push(file);
    for (const next of graph.get(file) ?? []) {
      if (state.get(next) === 'open') circles.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(file, 'done');
  };
  for (const file of graph.keys()) if (!state.has(file)) visit(file);
  return circles;
}

describe('import circles', () => {
  test('the finder reports a circle through a type-only import and passes a one-way chain', () => {
    const circle = new Map([
      ['frame', ['screen']],
      ['screen', ['frame']],
    ]);
    expect(importCircles(circle)).toEqual([['frame', 'screen', 'frame']]);
    const oneWay = new Map([
      ['frame', ['screen', 'types']],
      ['screen', ['types']],
      ['types', []],
    ]);
    expect(importCircles(oneWay)).toEqual([]);
    const parsed = importedFiles(
      '/src/frame/slots.ts',
      "import type { A } from '../screens/A';\nexport { B } from './b';\nimport './side';\nimport x from 'react';",
      new Set(['/src/screens/A.tsx', '/src/frame/b.ts', '/src/frame/side.ts']),
    );
    expect(parsed).toEqual(['/src/screens/A.tsx', '/src/frame/b.ts', '/src/frame/side.ts']);
  });

  test('no module of the front end imports itself back', () => {
    const files = sourceFiles(sourceRoot);
    const known = new Set(files);
    const graph = new Map(files.map((file) => [file, importedFiles(file, readFileSync(file, 'utf8'), known)]));
    const circles = importCircles(graph).map((chain) => chain.map((file) => relative(sourceRoot, file)).join(' -> '));
    expect(circles).toEqual([]);
  });
});
