import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { WorkspacesScreenProps } from '../../../src/frame/slots';
import { appCountText, appTags, WorkspacesScreen } from '../../../src/screens/workspaces/WorkspacesScreen';
import { cloneDefaultSettings, type Workspace } from '../../../src/settings/defaults';
import type { WindowEntry } from '../../../src/types';
import { windowEntry } from '../fixtures';

const workspace = (id: string, apps: string[], shortcut: string | null = null): Workspace => ({
  id,
  name: `Group ${id}`,
  apps: apps.map((executable) => ({ executable, arguments: [] })),
  shortcut,
});

function props(workspaces: Workspace[], windows: WindowEntry[] = []): WorkspacesScreenProps {
  return {
    settings: { ...cloneDefaultSettings(), workspaces },
    windows,
    onCreate: vi.fn(),
    onDelete: vi.fn(),
    onLaunch: vi.fn(),
    onBind: vi.fn(),
    onClearBind: vi.fn(),
  };
}

describe('workspace card texts', () => {
  it.each([
    [[], '0 applications', []],
    [['C:\\Tools\\obs64.exe'], '1 application', ['obs64.exe']],
    [['a/b.exe', 'c.exe'], '2 applications', ['b.exe', 'c.exe']],
    [['1.exe', '2.exe', '3.exe', '4.exe', 'D:\\5.exe'], '5 applications', ['1.exe', '2.exe', '3.exe', '4.exe', '+1 more']],
  ])('%j', (apps, count, tags) => {
    const group = workspace('w', apps);
    expect(appCountText(group.apps.length)).toBe(count);
    expect(appTags(group)).toEqual(tags);
  });

  it('numbers cards 01 to 09, then 010, and passes the id or the whole workspace', () => {
    const groups = Array.from({ length: 10 }, (_, i) => workspace(String(i + 1), [], i === 0 ? 'Ctrl+Alt+1' : i === 1 ? '' : null));
    const p = props(groups);
    render(<WorkspacesScreen {...p} />);
    const cards = [...document.querySelectorAll('.workspace-card')] as HTMLElement[];
    expect(cards.map((card) => card.querySelector('.workspace-index')?.textContent).slice(7)).toEqual(['08', '09', '010']);
    expect(cards.slice(0, 3).map((card) => card.querySelector('.binding-chip, .no-binding')?.textContent)).toEqual([
      'Ctrl+Alt+1',
      'NO DEDICATED BINDING',
      'NO DEDICATED BINDING',
    ]);
    const first = cards[0] as HTMLElement;
    fireEvent.click(within(first).getByText('Launch group'));
    fireEvent.click(within(first).getByText('Bind'));
    fireEvent.click(screen.getByLabelText('Clear Group 1 shortcut'));
    fireEvent.click(screen.getByLabelText('Delete Group 1'));
    expect(p.onLaunch).toHaveBeenCalledWith(groups[0]);
    expect(p.onBind).toHaveBeenCalledWith(groups[0]);
    expect(p.onClearBind).toHaveBeenCalledWith(groups[0]);
    expect(p.onDelete).toHaveBeenCalledWith('1');
  });
});

describe('workspace builder', () => {
  const first = windowEntry('1', { executable: 'first.exe' });
  const second = windowEntry('2', { executable: 'second.exe' });
  const pathless = windowEntry('3', { executable: 'pathless.exe', processPath: '' });
  const twin = windowEntry('4', { executable: 'first.exe', processPath: first.processPath });

  const open = () => fireEvent.click(screen.getByText('New workspace'));
  const createButton = () => screen.getByText('Create workspace') as HTMLButtonElement;
  const nameField = () => screen.getByPlaceholderText('Streaming setup') as HTMLInputElement;
  const tick = (executable: string) => fireEvent.click(screen.getByText(executable).closest('button') as HTMLElement);

  it('opens from the empty state heading and lists only windows with a process path', () => {
    render(<WorkspacesScreen {...props([], [first, pathless, second])} />);
    expect(document.querySelector('.branded-empty.compact button')).toBeNull();
    open();
    expect(document.activeElement).toBe(nameField());
    expect(nameField().maxLength).toBe(64);
    expect([...document.querySelectorAll('.workspace-picker strong')].map((e) => e.textContent)).toEqual(['first.exe', 'second.exe']);
  });

  it('enables Create only with a non-blank name and a tick, and sends the trimmed name and list order', () => {
    const p = props([], [first, second, twin]);
    render(<WorkspacesScreen {...p} />);
    open();
    const rows = () => [...document.querySelectorAll('.workspace-picker button')] as HTMLElement[];
    expect(createButton().disabled).toBe(true);
    // Ticked last row first, then the middle one, then the first row on and off again.
    for (const index of [2, 1, 0, 0]) fireEvent.click(rows()[index] as HTMLElement);
    fireEvent.change(nameField(), { target: { value: '   ' } });
    expect(createButton().disabled).toBe(true);
    fireEvent.change(nameField(), { target: { value: '  Stream  ' } });
    const checked = [...document.querySelectorAll('.workspace-picker button')].map((b) => b.getAttribute('aria-checked'));
    expect(checked).toEqual(['false', 'true', 'true']);
    expect(createButton().disabled).toBe(false);
    fireEvent.click(createButton());
    expect(p.onCreate).toHaveBeenCalledWith('Stream', [second, twin]);
    expect(screen.queryByRole('dialog')).toBeNull();
    open();
    expect(nameField().value).toBe('');
    expect(document.querySelectorAll('.workspace-picker .picked').length).toBe(0);
  });

  it('keeps the draft through Cancel and the close button', () => {
    render(<WorkspacesScreen {...props([], [first, second])} />);
    open();
    fireEvent.change(nameField(), { target: { value: 'Draft' } });
    tick('second.exe');
    fireEvent.click(screen.getByText('Cancel'));
    open();
    fireEvent.click(screen.getByLabelText('Close workspace builder'));
    open();
    expect(nameField().value).toBe('Draft');
    expect(screen.getByText('second.exe').closest('button')?.getAttribute('aria-checked')).toBe('true');
  });

  it('skips a ticked window that left the list and does nothing when none is left', () => {
    const p = props([], [first, second]);
    const { rerender } = render(<WorkspacesScreen {...p} />);
    open();
    fireEvent.change(nameField(), { target: { value: 'Left' } });
    tick('first.exe');
    tick('second.exe');
    rerender(<WorkspacesScreen {...p} windows={[second]} />);
    fireEvent.click(createButton());
    expect(p.onCreate).toHaveBeenCalledWith('Left', [second]);

    open();
    fireEvent.change(nameField(), { target: { value: 'Gone' } });
    tick('second.exe');
    rerender(<WorkspacesScreen {...p} windows={[]} />);
    expect(createButton().disabled).toBe(false);
    fireEvent.click(createButton());
    expect(p.onCreate).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(nameField().value).toBe('Gone');
  });

  it('shows names with markup, 5,000 characters and right-to-left text as plain text', () => {
    const markup = '<b onclick=alert(1)>bold</b>';
    const tagMarkup = '<img src=x onerror=alert(1)>';
    const groups = [{ ...workspace('m', [`C:\\${tagMarkup}.exe`]), name: markup }, { ...workspace('l', []), name: 'n'.repeat(5000) }];
    const rtl = windowEntry('9', { executable: 'تطبيق.exe', title: markup });
    render(<WorkspacesScreen {...props(groups, [rtl])} />);
    expect(screen.getByText(markup, { selector: 'h2' })).toBeTruthy();
    expect(screen.getByText(`${tagMarkup}.exe`)).toBeTruthy();
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByText('n'.repeat(5000))).toBeTruthy();
    expect(document.querySelector('b')).toBeNull();
    open();
    expect(screen.getByText('تطبيق.exe')).toBeTruthy();
    expect(screen.getByText(markup, { selector: 'small' })).toBeTruthy();
  });
});
