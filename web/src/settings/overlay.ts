import { cloneDefaultSettings, type AppSettings } from './defaults';
import type { ShortcutResult } from '../types';

/**
 * Lays a record from the native side over the defaults: present keys win (null included), the
 * game record is merged key by key, and a missing shortcut map becomes empty.
 */
export function overlaySettings(record: unknown): AppSettings {
  const base = cloneDefaultSettings();
  if (record === null || typeof record !== 'object' || Array.isArray(record)) return base;
  const source = record as Record<string, unknown>;
  const merged: Record<string, unknown> = { ...base, ...source };
  const fortnite = source.fortnite;
  // A game record that is not an object cannot be laid over key by key; the defaults stay.
  merged.fortnite =
    fortnite !== null && typeof fortnite === 'object' && !Array.isArray(fortnite)
      ? { ...base.fortnite, ...(fortnite as Record<string, unknown>) }
      : base.fortnite;
  if (source.favoriteShortcuts === undefined || source.favoriteShortcuts === null) merged.favoriteShortcuts = {};
  return merged as unknown as AppSettings;
}

/** What the page takes from a shortcut command's reply for the primary shortcut. */
export function withPrimaryShortcut(settings: AppSettings, result: ShortcutResult): AppSettings {
  return { ...settings, hotkey: result.shortcut, hotkeyEnabled: true };
}

/** What the page takes from "apply_secondary_hotkey" for a favourite or a workspace. */
export function withDedicatedShortcut(
  settings: AppSettings,
  kind: 'favorite' | 'workspace',
  target: string,
  result: ShortcutResult,
): AppSettings {
  if (kind === 'favorite') {
    return { ...settings, favoriteShortcuts: { ...settings.favoriteShortcuts, [target]: result.shortcut } };
  }
  return {
    ...settings,
    workspaces: settings.workspaces.map((workspace) =>
      workspace.id === target ? { ...workspace, shortcut: result.shortcut } : workspace,
    ),
  };
}

/**
 * What the page takes from "clear_secondary_hotkey": the stored shortcut map, and the stored
 * workspaces less those the page has already deleted (so a deletion in flight is not undone).
 */
export function withClearedShortcut(settings: AppSettings, reply: Partial<AppSettings> | null | undefined): AppSettings {
  const held = new Set(settings.workspaces.map((workspace) => workspace.id));
  const storedWorkspaces = Array.isArray(reply?.workspaces) ? reply.workspaces : [];
  return {
    ...settings,
    favoriteShortcuts: reply?.favoriteShortcuts ?? {},
    workspaces: storedWorkspaces.filter((workspace) => held.has(workspace.id)),
  };
}
