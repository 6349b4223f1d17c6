import { designPreviewAnswer } from './designPreview';
import { shellBridge, type ShellEventDelivery } from './shellBridge';
import type { WorkspaceApp } from '../types';

/** True inside the desktop shell; false means the design preview in an ordinary browser. */
export function isDesktopShell(): boolean {
  return shellBridge() !== undefined;
}

export function delay(ms = 30): Promise<void> {
  return new Promise((resolve) => window.setTimeout(resolve, ms));
}

/** The page's one way to a native command. Rejects with the native error text. */
export async function invokeCommand<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = shellBridge();
  if (bridge) return bridge.invoke(command, args ?? {}) as Promise<T>;
  await delay();
  return designPreviewAnswer(command, args) as T;
}

export type Unsubscribe = () => void;

/** Subscribes to a native event; resolves once the shell has confirmed the subscription. */
export async function listenEvent<T = unknown>(name: string, handler: (payload: T) => void): Promise<Unsubscribe> {
  const bridge = shellBridge();
  if (!bridge) return () => {};
  const callbackId = bridge.registerCallback((delivery) => handler((delivery as ShellEventDelivery).payload as T));
  let eventId: number;
  try {
    eventId = (await bridge.invoke('event.listen', { event: name, handler: callbackId })) as number;
  } catch (error) {
    bridge.unregisterCallback(callbackId);
    throw error;
  }
  return () => {
    bridge.unregisterCallback(callbackId);
    void bridge.invoke('event.unlisten', { event: name, eventId }).catch(() => {});
  };
}

interface DialogFilter {
  name: string;
  extensions: string[];
}

interface DialogOptions {
  title: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  directory?: boolean;
  multiple?: boolean;
}

async function dialog(kind: 'open' | 'save', options: DialogOptions): Promise<unknown> {
  const bridge = shellBridge();
  if (!bridge) return null;
  return bridge.invoke(`dialog.${kind}`, { options });
}

/** Open dialogs may answer a list of selections; only a single path counts. */
async function openOnePath(options: DialogOptions): Promise<string | null> {
  const answer = await dialog('open', { multiple: false, ...options });
  return typeof answer === 'string' ? answer : null;
}

export async function pickSettingsExportPath(): Promise<string | null> {
  return (await dialog('save', {
    title: 'Export Zorvane settings',
    defaultPath: 'zorvane-settings.json',
    filters: [{ name: 'JSON settings', extensions: ['json'] }],
  })) as string | null;
}

export async function pickDiagnosticsExportPath(): Promise<string | null> {
  return (await dialog('save', {
    title: 'Export private Zorvane diagnostics',
    defaultPath: 'zorvane-diagnostics.json',
    filters: [{ name: 'JSON diagnostics', extensions: ['json'] }],
  })) as string | null;
}

export function pickSettingsImportPath(): Promise<string | null> {
  return openOnePath({
    title: 'Import Zorvane settings',
    directory: false,
    filters: [{ name: 'JSON settings', extensions: ['json'] }],
  });
}

export function pickApplication(): Promise<string | null> {
  return openOnePath({
    title: 'Add an application to Zorvane Quick Access',
    directory: false,
    filters: [{ name: 'Applications and shortcuts', extensions: ['exe', 'lnk', 'url'] }],
  });
}

export function pickFile(): Promise<string | null> {
  return openOnePath({ title: 'Add a file to Zorvane Quick Access', directory: false });
}

export function pickFolder(): Promise<string | null> {
  return openOnePath({ title: 'Add a folder to Zorvane Quick Access', directory: true });
}

export function pickBackgroundImage(): Promise<string | null> {
  return openOnePath({
    title: 'Choose an Zorvane desktop or lock-screen image',
    directory: false,
    filters: [{ name: 'Windows background images', extensions: ['png', 'jpg', 'jpeg', 'bmp'] }],
  });
}

/** Starts a workspace's applications; resolves to the failure messages (empty when all started). */
export function launchApps(apps: WorkspaceApp[]): Promise<string[]> {
  return invokeCommand<string[]>('launch_workspace', { apps });
}
