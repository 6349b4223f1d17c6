import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';

const dist = join(import.meta.dirname, '../../dist');

describe('the built entry page', () => {
  let document: Document;
  let source: string;

  beforeAll(() => {
    const page = join(dist, 'index.html');
    if (!existsSync(page)) throw new Error('dist/index.html is missing: run "npm run build" first.');
    source = readFileSync(page, 'utf8');
    document = new DOMParser().parseFromString(source, 'text/html');
  });

  it('is an HTML document in English', () => {
    expect(source.trimStart().toLowerCase().startsWith('<!doctype html>')).toBe(true);
    expect(document.documentElement.getAttribute('lang')).toBe('en');
  });

  it('has the head elements in order, with one module script and one stylesheet under /assets/', () => {
    const head = [...document.head.children].map((element) => {
      const attributes = Object.fromEntries([...element.attributes].map((attribute) => [attribute.name, attribute.value]));
      return { tag: element.tagName.toLowerCase(), ...attributes, ...(element.tagName === 'TITLE' ? { text: element.textContent } : {}) };
    });
    expect(head).toEqual([
      { tag: 'meta', charset: 'UTF-8' },
      { tag: 'link', rel: 'icon', type: 'image/png', href: '/branding/zorvane-logo.png' },
      { tag: 'meta', name: 'viewport', content: 'width=device-width, initial-scale=1.0' },
      { tag: 'meta', name: 'theme-color', content: '#08050d' },
      { tag: 'meta', name: 'description', content: 'Zorvane — a cinematic Windows application switcher and command tessal.' },
      { tag: 'title', text: 'Zorvane' },
      { tag: 'script', type: 'module', crossorigin: '', src: expect.stringMatching(/^\/assets\/index-[\w-]+\.js$/) },
      { tag: 'link', rel: 'stylesheet', crossorigin: '', href: expect.stringMatching(/^\/assets\/index-[\w-]+\.css$/) },
    ]);
  });

  it('has a body of one empty root element', () => {
    expect(document.body.children).toHaveLength(1);
    const root = document.body.children[0];
    expect(root.tagName).toBe('DIV');
    expect(root.id).toBe('root');
    expect(root.innerHTML).toBe('');
  });

  it('ships exactly the script bundle and the stylesheet the page names, and the logo when it exists', () => {
    const script = document.querySelector('script')!.getAttribute('src')!;
    const style = document.querySelector('link[rel=stylesheet]')!.getAttribute('href')!;
    expect(readdirSync(join(dist, 'assets')).sort()).toEqual([script, style].map((path) => path.replace('/assets/', '')).sort());
    if (existsSync(join(import.meta.dirname, '../../branding/zorvane-logo.png'))) {
      expect(existsSync(join(dist, 'branding/zorvane-logo.png'))).toBe(true);
    }
  });
});
