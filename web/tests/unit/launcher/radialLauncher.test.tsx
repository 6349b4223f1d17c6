import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { LauncherItem } from '../../../src/app/launcherItems';
import type { RadialLauncherProps } from '../../../src/frame/slots';
import { tabStops } from '../../../src/input/focusTrap';
import { itemGlyph } from '../../../src/launcher/ItemIcon';
import { RadialLauncher } from '../../../src/launcher/RadialLauncher';
import { canReveal, dragStep, visibleSlots, wheelStep } from '../../../src/launcher/wheelGeometry';
import { defaultSettings } from '../../../src/settings/defaults';
import { FakeShell } from '../fakeShell';
import { renderFrame } from '../frame/renderFrame';

function props(extra: Partial<RadialLauncherProps> = {}): RadialLauncherProps {
  const fn = () => vi.fn();
  return {
    mode: 'orbit',
    category: 'apps',
    items: [],
    selectedIndex: 0,
    hotkey: 'Ctrl+Alt+Space',
    controllerReady: false,
    controllerShortcut: 'Menu + D-pad Up',
    triggerHidden: false,
    triggerLocked: false,
    onExpand: fn(),
    onCollapse: fn(),
    onTriggerHidden: fn(),
    onLock: fn(),
    onMoveTrigger: fn(),
    onRotate: fn(),
    onActivate: fn(),
    onBack: fn(),
    onAdd: fn(),
    onAddWebsite: fn(),
    search: '',
    onSearch: fn(),
    onSearchStart: fn(),
    onOpenActivity: fn(),
    onOpenSystem: fn(),
    onSelect: fn(),
    onQuickActions: fn(),
    onReveal: fn(),
    onPin: fn(),
    onOpenTessal: fn(),
    systemAudio: null,
    onVolumeChange: fn(),
    onMuteChange: fn(),
    onChooseWallpaper: fn(),
    wallpaperBusy: false,
    autoRotate: false,
    addMenuRequests: 0,
    ...extra,
  };
}
/** Role queries are slow over the whole wheel; the labels name every control. */
const byLabel = (label: string) => {
  const node = document.querySelector<HTMLElement>(`[aria-label="${label}"]`);
  if (!node) throw new Error(`no control labelled ${label}`);
  return node;
};
/** The core, checked to describe the action it takes now. */
const core = (action: string) => {
  const node = document.querySelector<HTMLElement>('.radial-core');
  expect(node?.getAttribute('aria-description')).toBe(action);
  return node as HTMLElement;
};
const item = (key: string, extra: Partial<LauncherItem> = {}): LauncherItem => ({ key, kind: 'application', title: key.toUpperCase(), ...extra });

describe('ItemIcon rule order', () => {
  it.each<[Partial<LauncherItem> & { key: string }, string]>([
    [{ key: 'web:x', kind: 'window', path: 'https://a.example/' }, 'Earth'],
    [{ key: 'web:x', path: 'HTTPS://a.example/' }, 'Grid3x3'],
    [{ key: 'quick:fortnite', kind: 'window' }, 'Gamepad2'],
    [{ key: 'window:1', kind: 'window' }, 'AppWindow'],
    [{ key: 'category:media', kind: 'category' }, 'EighthNote'],
    [{ key: 'system:sound', path: 'ms-settings:sound' }, 'Settings'],
    [{ key: 'wallpaper:desktop', kind: 'action', action: 'wallpaper' }, 'ImagePlus'],
    [{ key: 'wallpaper:lockscreen', kind: 'action', action: 'lockscreen' }, 'Lock'],
    [{ key: 'game:fortnite', path: 'com.epicgames.launcher://apps/Fortnite' }, 'Grid3x3'],
    [{ key: 'file:c', kind: 'file' }, 'FileText'],
    [{ key: 'folder:c', kind: 'folder' }, 'Folder'],
    [{ key: 'workspace:w', kind: 'workspace' }, 'Layers'],
    [{ key: 'action:add', kind: 'action', action: 'add' }, 'Plus'],
    [{ key: 'action:settings', kind: 'action', action: 'settings' }, 'Settings'],
    [{ key: 'other', kind: 'action' }, 'Sparkles'],
  ])('%o -> %s', (entry, glyph) => {
    const icon = itemGlyph({ title: 'x', kind: 'application', ...entry } as LauncherItem) as unknown as { displayName?: string };
    expect(icon.displayName).toBe(glyph);
  });
});

describe('wheel rules', () => {
  it('shows the selected item first and wraps past the end, at most eight', () => {
    expect(visibleSlots(10, 7)).toEqual([7, 8, 9, 0, 1, 2, 3, 4]);
    expect(visibleSlots(1, 0)).toEqual([0]);
    expect(visibleSlots(0, 0)).toEqual([]);
  });
  it.each([
    [2, null],
    [2.5, 1],
    [-3, -1],
  ])('wheel delta %s steps %s', (delta, step) => expect(wheelStep(delta)).toBe(step));
  it.each([
    [23, 0, null],
    [24, 0, 1],
    [-30, 5, -1],
    [20, -20, -1],
    [0, 24, 1],
  ])('drag %s,%s steps %s', (dx, dy, step) => expect(dragStep(dx, dy)).toBe(step));
  it.each([
    ['C:\\Tools\\app.exe', true],
    ['explorer.exe', true],
    ['d:/data', true],
    ['ms-settings:display', false],
    ['https://example.com/', false],
    ['shell:AppsFolder\\x', false],
    ['', false],
  ])('reveal %s: %s', (path, ok) => expect(canReveal(path)).toBe(ok));
});

describe('the launcher', () => {
  it('the core collapses at home, opens the selected item elsewhere, else goes back', () => {
    const home = props({ category: 'home', items: [item('a')] });
    const { rerender } = render(<RadialLauncher {...home} />);
    fireEvent.click(core('Collapse launcher'));
    expect(home.onCollapse).toHaveBeenCalled();
    const apps = props({ items: [item('a', { subtitle: '' }), item('b')], selectedIndex: 1 });
    rerender(<RadialLauncher {...apps} />);
    fireEvent.click(core('Open selected: B'));
    expect(apps.onActivate).toHaveBeenCalledWith(1);
    expect(screen.getByText('2 OF 2 · Ready')).toBeTruthy();
    const empty = props({ category: 'files' });
    rerender(<RadialLauncher {...empty} />);
    expect(screen.getByText('Use + to add your first shortcut')).toBeTruthy();
    fireEvent.click(core('Return to launcher categories'));
    expect(empty.onBack).toHaveBeenCalled();
  });

  it('a click on the add entry, or a request from the App, opens the add menu instead of activating', () => {
    const p = props({ category: 'home', items: [item('action:add', { kind: 'action', action: 'add', title: 'Add' })] });
    const { rerender } = render(<RadialLauncher {...p} />);
    fireEvent.click(byLabel('Add'));
    expect(p.onActivate).not.toHaveBeenCalled();
    expect(screen.getByText('ADD QUICK ACCESS')).toBeTruthy();
    fireEvent.click(document.querySelector<HTMLElement>('.add-close')!);
    expect(screen.queryByText('ADD QUICK ACCESS')).toBeNull();
    rerender(<RadialLauncher {...p} addMenuRequests={1} />);
    expect(screen.getByText('ADD QUICK ACCESS')).toBeTruthy();
  });

  it('the search field: Enter opens the selection, Escape clears; keys stay out of the page', () => {
    const p = props({ items: [item('a')] });
    render(<RadialLauncher {...p} />);
    fireEvent.click(byLabel('SEARCH (OPTIONAL)'));
    const field = byLabel('Search Zorvane quick access');
    const pageKeys = vi.fn();
    window.addEventListener('keydown', pageKeys);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(p.onActivate).toHaveBeenCalledWith(0);
    expect(document.querySelector('.radial-search-menu')).toBeNull();
    fireEvent.click(byLabel('SEARCH (OPTIONAL)'));
    fireEvent.keyDown(byLabel('Search Zorvane quick access'), { key: 'Escape' });
    expect(p.onSearch).toHaveBeenLastCalledWith('');
    expect(pageKeys).not.toHaveBeenCalled();
    window.removeEventListener('keydown', pageKeys);
  });

  it('the website form ignores blanks and hands over the trimmed text', () => {
    const p = props();
    render(<RadialLauncher {...p} />);
    fireEvent.click(byLabel('ADD SHORTCUT'));
    fireEvent.click([...document.querySelectorAll<HTMLElement>('.radial-add-menu button')].find((node) => node.textContent === 'Website')!);
    const field = byLabel('Website address');
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.submit(field);
    expect(p.onAddWebsite).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: ' example.com ' } });
    fireEvent.submit(field);
    expect(p.onAddWebsite).toHaveBeenCalledWith('example.com');
    expect(document.querySelector('.radial-website-menu')).toBeNull();
  });

  it('the trigger has a grip only when free', () => {
    const { container, rerender } = render(<RadialLauncher {...props({ mode: 'compact' })} />);
    expect(container.querySelector('.zorvane-trigger.is-free .trigger-drag-handle[data-zorvane-drag-region]')).not.toBeNull();
    rerender(<RadialLauncher {...props({ mode: 'compact', triggerLocked: true })} />);
    expect(container.querySelector('.zorvane-trigger.is-locked')).not.toBeNull();
    expect(container.querySelector('.trigger-drag-handle')).toBeNull();
    expect(container.querySelector('.radial-launcher')).toBeNull();
  });
});

const toolButton = (label: string) => document.querySelector<HTMLElement>(`.radial-tools [data-label="${label}"]`)!;
const hint = () => {
  const box = document.querySelector('.radial-tool-hint');
  return box ? [box.querySelector('strong')?.textContent, box.querySelector('span')?.textContent] : null;
};
const websiteEntry = () => [...document.querySelectorAll<HTMLElement>('.radial-add-menu button')].find((node) => node.textContent === 'Website')!;

describe('the orbit\'s hints, forms and names', () => {
  it('a hint belongs to the tool that is shown and says what its button says', () => {
    const p = props({ category: 'apps' });
    const { rerender } = render(<RadialLauncher {...p} />);
    fireEvent.pointerOver(toolButton('ALL CATEGORIES'));
    expect(hint()).toEqual(['ALL CATEGORIES', 'Return to the main activity categories']);
    rerender(<RadialLauncher {...p} category="home" />);
    expect(hint()).toBeNull();
    // Neither a collapse and reopen nor the tool's return brings it back unasked.
    rerender(<RadialLauncher {...p} category="home" mode="compact" />);
    rerender(<RadialLauncher {...p} category="apps" />);
    expect(hint()).toBeNull();
    fireEvent.pointerOver(toolButton('LOCK LOGO'));
    expect(hint()).toEqual(['LOCK LOGO', 'Keep the compact Zorvane logo in its current position']);
    rerender(<RadialLauncher {...p} category="apps" triggerLocked />);
    expect(hint()).toEqual(['UNLOCK LOGO', 'Allow the compact Zorvane logo to be moved']);
    rerender(<RadialLauncher {...p} category="apps" triggerLocked mode="compact" />);
    rerender(<RadialLauncher {...p} category="apps" triggerLocked />);
    expect(hint()).toBeNull();
  });

  it('a refused website address stays in the form with the focus; a usable one closes it', () => {
    const p = props();
    render(<RadialLauncher {...p} />);
    fireEvent.click(byLabel('ADD SHORTCUT'));
    fireEvent.click(websiteEntry());
    fireEvent.change(byLabel('Website address'), { target: { value: 'not a url!!' } });
    fireEvent.submit(byLabel('Website address'));
    expect(p.onAddWebsite).toHaveBeenCalledWith('not a url!!');
    const field = byLabel('Website address') as HTMLInputElement;
    expect(field.value).toBe('not a url!!');
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: 'not-a-url.example' } });
    fireEvent.submit(field);
    expect(p.onAddWebsite).toHaveBeenLastCalledWith('not-a-url.example');
    expect(document.querySelector('.radial-website-menu')).toBeNull();
  });

  it.each([
    ['home', false],
    ['apps', false],
    ['system', true],
    ['wallpaper', true],
  ])('in %s the rotate buttons are covered by a panel: %s, and take no focus when they are', (category, covered) => {
    render(<RadialLauncher {...props({ category, items: [item('a'), item('b')] })} />);
    const stops = tabStops(document.body).map((node) => node.getAttribute('aria-label'));
    expect(stops.includes('Rotate clockwise')).toBe(!covered);
    expect(stops.includes('Rotate counter-clockwise')).toBe(!covered);
  });

  // What a control shows, as a name-in-text check reads it: case, punctuation and spacing aside.
  const shown = (node: Node): string => {
    if (node instanceof HTMLElement && node.getAttribute('aria-hidden') === 'true') return '';
    if (node instanceof HTMLImageElement) return ` ${node.alt} `;
    if (node.nodeType === Node.TEXT_NODE) return node.textContent ?? '';
    return [...node.childNodes].map(shown).join(' ');
  };
  const words = (text: string) => text.toLowerCase().replace(/[^\p{L}\p{N}%]+/gu, ' ').trim();

  it.each([
    ['home', {}],
    ['apps', { selectedIndex: 1 }],
    ['files', { items: [] }],
    ['system', { systemAudio: { level: 40, muted: false } }],
    ['wallpaper', {}],
  ])('in %s every orbit control\'s name holds the text it shows', (category, extra) => {
    const items = [item('window:1', { title: 'Notes', subtitle: 'notes.exe', hwnd: '1', path: 'C:\\notes.exe' }), item('b', { subtitle: 'Running + minimized windows' })];
    render(<RadialLauncher {...props({ category, items, ...extra })} />);
    fireEvent.click(byLabel('ADD SHORTCUT'));
    const tile = document.querySelector('.radial-item');
    if (tile) fireEvent.contextMenu(tile);
    const controls = [...document.querySelectorAll<HTMLElement>('.radial-canvas button, .radial-canvas input')];
    expect(controls.length).toBeGreaterThan(10);
    for (const control of controls) {
      const text = words(shown(control));
      const name = words(control.getAttribute('aria-label') ?? shown(control));
      expect(name, `${control.outerHTML.slice(0, 120)}`).toContain(text);
    }
  });
});

describe('the controller badge in the frame', () => {
  it('shows glyph, chord label and the button hints while a controller is ready', async () => {
    const shell = new FakeShell({ get_settings: { ...structuredClone(defaultSettings), tutorialSeen: true } });
    const { act, container } = await renderFrame(shell, { RadialLauncher });
    await act((app) => app.setState({ windowMode: 'orbit', windowVisible: true }));
    expect(container.querySelector('.radial-controller')).toBeNull();
    await act((app) => app.setState({ controllerReady: true }));
    const badge = container.querySelector('.radial-controller')!;
    expect(badge.querySelector('svg')).not.toBeNull();
    expect(badge.textContent).toMatch(/^.+ · A SELECT · B COLLAPSE$/);
    expect(container.querySelectorAll('.radial-tools [data-controller-group], .radial-tools[data-controller-group="orbit-tools"]').length).toBe(1);
  });
});
