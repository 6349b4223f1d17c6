import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { FavoritesScreenProps } from '../../../src/frame/slots';
import { favoriteName, openWindowOf } from '../../../src/screens/favorites/favoriteCards';
import { FavoritesScreen } from '../../../src/screens/favorites/FavoritesScreen';
import { cloneDefaultSettings, type AppSettings } from '../../../src/settings/defaults';
import type { WindowEntry } from '../../../src/types';
import { windowEntry } from '../fixtures';

function props(settings: Partial<AppSettings>, windows: WindowEntry[] = []): FavoritesScreenProps {
  return {
    settings: { ...cloneDefaultSettings(), ...settings },
    windows,
    onActivate: vi.fn(),
    onLaunch: vi.fn(),
    onAdd: vi.fn(),
    onRemove: vi.fn(),
    onUnhide: vi.fn(),
    onBind: vi.fn(),
    onClearBind: vi.fn(),
  };
}

const tool = windowEntry('1', { executable: 'tool.exe', processPath: 'c:\\apps\\tool.exe', title: 'Tool main' });
const toolAgain = windowEntry('2', { executable: 'tool.exe', processPath: 'c:\\apps\\tool.exe', title: 'Tool second' });
const cafe = windowEntry('6', { executable: 'cafe\u0301.exe', processPath: 'c:\\apps\\cafe\u0301.exe' });
const bare = windowEntry('3', { executable: 'Bare.exe', processPath: '', title: '' });

describe('open window and display name of a favourite', () => {
  it.each([
    ['a path differing only in case', 'C:\\Apps\\Tool.exe', [tool], '1', 'tool.exe'],
    ['the first of several windows', 'C:\\APPS\\TOOL.EXE', [tool, toolAgain], '1', 'tool.exe'],
    ['an empty process path by its executable', 'bare.exe', [bare], '3', 'Bare.exe'],
    ['an empty process path is not a full path', 'C:\\Apps\\Bare.exe', [bare], null, 'Bare.exe'],
    ['no trimming', ' C:\\Apps\\Tool.exe', [tool], null, 'Tool.exe'],
    // A collator calls the composed and decomposed é equal; plain lower-casing keeps them apart.
    ['no locale folding', 'C:\\Apps\\Caf\u00e9.exe', [cafe], null, 'Caf\u00e9.exe'],
    ['a site ending in a slash shows whole', 'https://example.com/', [tool], null, 'https://example.com/'],
    ['a site path shows its last part', 'https://example.com/docs', [], null, 'docs'],
  ])('%s', (_, entry, windows, hwnd, name) => {
    const window = openWindowOf(entry, windows);
    expect(window?.hwnd ?? null).toBe(hwnd);
    expect(favoriteName(entry, window)).toBe(name);
  });

  it('falls back to the file name when the open window has no executable', () => {
    const nameless = windowEntry('4', { executable: '', processPath: 'C:\\X\\y.exe' });
    expect(favoriteName('C:\\X\\y.exe', openWindowOf('C:\\X\\y.exe', [nameless]))).toBe('y.exe');
  });
});

describe('FavoritesScreen', () => {
  it('shows the empty state with a zero count and still the hidden list', () => {
    const p = props({ hiddenApps: ['C:\\Tools\\', 'C:\\Games\\game.exe'] });
    render(<FavoritesScreen {...p} />);
    expect(document.querySelector('.count-orb')?.textContent).toBe('0 SAVED');
    expect(screen.getByText('Pin an open app or add an executable.')).toBeTruthy();
    expect(document.querySelector('.favorite-grid')).toBeNull();
    const rows = [...document.querySelectorAll('.hidden-list > div')];
    expect(rows.map((row) => row.querySelector('span')?.textContent)).toEqual(['', 'game.exe']);
    fireEvent.click(within(rows[0] as HTMLElement).getByText('Show again'));
    expect(p.onUnhide).toHaveBeenCalledWith('C:\\Tools\\');
    for (const button of screen.getAllByText('Add application')) fireEvent.click(button);
    expect(p.onAdd).toHaveBeenCalledTimes(2);
  });

  it('renders an open and an offline card with their texts and actions', () => {
    const p = props(
      {
        favoriteApps: ['C:\\Apps\\Tool.exe', 'https://example.com/'],
        favoriteShortcuts: { 'C:\\Apps\\Tool.exe': 'Ctrl+Alt+T', 'https://EXAMPLE.com/': 'Ctrl+Alt+E' },
      },
      [tool, toolAgain],
    );
    render(<FavoritesScreen {...p} />);
    const [open, offline] = [...document.querySelectorAll('.favorite-card')] as HTMLElement[];
    const texts = (card: HTMLElement) => ({
      state: card.querySelector('.online-state')?.textContent,
      online: card.querySelector('.online-state')?.classList.contains('online'),
      name: card.querySelector('h2')?.textContent,
      subtitle: card.querySelector('p')?.textContent,
      binding: card.querySelector('.binding-chip, .no-binding')?.textContent,
      primary: card.querySelector('.button.primary')?.textContent,
      icon: card.querySelector('img')?.getAttribute('src'),
    });
    expect(texts(open)).toEqual({
      state: 'OPEN',
      online: true,
      name: 'tool.exe',
      subtitle: 'Tool main',
      binding: 'Ctrl+Alt+T',
      primary: 'Switch',
      icon: '/branding/zorvane-logo.png',
    });
    // The shortcut is looked up under the exact entry text only.
    expect(texts(offline)).toEqual({
      state: 'OFFLINE',
      online: false,
      name: 'https://example.com/',
      subtitle: 'Saved application',
      binding: 'NO DEDICATED BINDING',
      primary: 'Launch',
      icon: '/branding/zorvane-logo.png',
    });

    fireEvent.click(within(open).getByText('Switch'));
    expect(p.onActivate).toHaveBeenCalledWith(tool);
    fireEvent.click(within(offline).getByText('Launch'));
    expect(p.onLaunch).toHaveBeenCalledWith('https://example.com/');
    fireEvent.click(within(open).getByText('Bind'));
    fireEvent.click(within(offline).getByText('Bind'));
    expect(p.onBind).toHaveBeenNthCalledWith(1, 'C:\\Apps\\Tool.exe', 'Ctrl+Alt+T');
    expect(p.onBind).toHaveBeenNthCalledWith(2, 'https://example.com/', '');
    fireEvent.click(screen.getByLabelText('Clear tool.exe shortcut'));
    expect(p.onClearBind).toHaveBeenCalledWith('C:\\Apps\\Tool.exe');
    fireEvent.click(screen.getByLabelText('Remove https://example.com/ from favorites'));
    expect(p.onRemove).toHaveBeenCalledWith('https://example.com/');
    expect(document.querySelector('.count-orb')?.textContent).toBe('2 SAVED');
  });

  it('uses the window icon, and a shortcut key inherited from Object is no binding', () => {
    const withIcon = windowEntry('5', { processPath: 'C:\\A\\a.exe', executable: 'a.exe', iconDataUrl: 'data:image/png;base64,AA' });
    render(<FavoritesScreen {...props({ favoriteApps: ['C:\\A\\a.exe', 'constructor'] }, [withIcon])} />);
    const cards = [...document.querySelectorAll('.favorite-card')];
    expect(cards[0]?.querySelector('img')?.getAttribute('src')).toBe('data:image/png;base64,AA');
    expect(cards[1]?.querySelector('.no-binding')).not.toBeNull();
  });

  it('shows markup, long and right-to-left texts as plain text', () => {
    const markup = 'C:\\Apps\\<img src=x onerror=alert(1)>.exe';
    const long = `C:\\${'x'.repeat(5000)}`;
    const rtl = 'C:\\برنامج\\تطبيق.exe';
    render(<FavoritesScreen {...props({ favoriteApps: [markup, long, rtl], hiddenApps: [markup] })} />);
    expect(document.querySelectorAll('.favorite-card img').length).toBe(3);
    expect(screen.getAllByText('<img src=x onerror=alert(1)>.exe').length).toBe(2);
    expect(screen.getByText('x'.repeat(5000))).toBeTruthy();
    expect(screen.getByText('تطبيق.exe')).toBeTruthy();
  });
});
