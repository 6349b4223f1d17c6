// A stand-in for the desktop shell's injected bridge, built to the same contract: commands by name
// with one argument object, page callbacks by id, event subscriptions confirmed asynchronously.
import { defaultSettings } from '../../src/settings/defaults';
import type { ShellBridge } from '../../src/bridge/shellBridge';

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

type Reply = unknown | ((args: Record<string, unknown>) => unknown);

const failure = Symbol('failure');
/** A reply that makes the command reject with this native message. */
export const fail = (message: string) => ({ [failure]: message });

/** The window sizes the shell gives each mode, in CSS pixels. */
const modeSizes: Record<string, [number, number]> = { compact: [56, 56], orbit: [520, 520], tessal: [1380, 860], panel: [1220, 820] };

/** Gives the page's viewport a size and tells the page, as a window resized by the shell does. */
export function resizeViewport(width: number, height: number): void {
  if (window.innerWidth === width && window.innerHeight === height) return;
  Object.defineProperty(window, 'innerWidth', { configurable: true, writable: true, value: width });
  Object.defineProperty(window, 'innerHeight', { configurable: true, writable: true, value: height });
  window.dispatchEvent(new Event('resize'));
}

export class FakeShell implements ShellBridge {
  calls: Call[] = [];
  replies = new Map<string, Reply>();
  private callbacks = new Map<number, (payload: unknown) => void>();
  private listeners: { event: string; eventId: number; handler: number }[] = [];
  private nextId = 1;
  /** While set, "set_window_mode" resizes the viewport to the mode's size before it answers. */
  resizes = true;
  /** While set, subscriptions wait here until `confirmListens` lets them through. */
  holdListens = false;
  private heldListens: (() => void)[] = [];

  constructor(replies: Record<string, Reply> = {}) {
    const seen = { ...structuredClone(defaultSettings), tutorialSeen: true };
    const base: Record<string, Reply> = {
      get_settings: seen,
      get_monitors: [],
      get_updater_status: { configured: true, signingReady: true, channel: 'stable', endpoint: 'https://feed/stable', message: 'ok' },
      get_quick_access: { apps: [], folders: [] },
      list_windows: { windows: [], fortniteRunning: false, enumerationMs: 1 },
      check_for_update: null,
      launch_workspace: [],
      save_settings: (args: Record<string, unknown>) => args.settings,
    };
    for (const [command, reply] of Object.entries({ ...base, ...replies })) this.replies.set(command, reply);
  }

  reply(command: string, reply: Reply): this {
    this.replies.set(command, reply);
    return this;
  }

  invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    if (command === 'event.listen') return this.listen(args.event as string, args.handler as number);
    if (command === 'event.unlisten') {
      this.listeners = this.listeners.filter((listener) => listener.eventId !== args.eventId);
      return Promise.resolve(null);
    }
    const reply = this.replies.get(command);
    return Promise.resolve().then(() => {
      const value = typeof reply === 'function' ? (reply as (a: Record<string, unknown>) => unknown)(args) : reply;
      if (value && typeof value === 'object' && failure in value) throw (value as Record<symbol, string>)[failure];
      const size = command === 'set_window_mode' && this.resizes ? modeSizes[args.mode as string] : undefined;
      if (size) resizeViewport(...size);
      return value === undefined ? null : value;
    });
  }

  registerCallback(fn: (payload: unknown) => void): number {
    const id = this.nextId++;
    this.callbacks.set(id, fn);
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  /** How many page callbacks are registered and not yet unregistered. */
  liveCallbacks(): number {
    return this.callbacks.size;
  }

  private listen(event: string, handler: number): Promise<unknown> {
    const reply = this.replies.get('event.listen');
    if (reply && typeof reply === 'function') {
      const value = (reply as (a: Record<string, unknown>) => unknown)({ event });
      if (value && typeof value === 'object' && failure in value) {
        return Promise.reject((value as Record<symbol, string>)[failure]);
      }
    }
    const eventId = this.nextId++;
    const confirm = () => this.listeners.push({ event, eventId, handler });
    if (!this.holdListens) {
      return Promise.resolve().then(() => {
        confirm();
        return eventId;
      });
    }
    return new Promise((resolve) => {
      this.heldListens.push(() => {
        confirm();
        resolve(eventId);
      });
    });
  }

  /** Confirms the oldest held subscription. */
  confirmListen(): void {
    this.heldListens.shift()?.();
  }

  /** Delivers an event to every live subscription, as the shell does. */
  emit(event: string, payload: unknown = null): void {
    for (const listener of this.listeners.filter((entry) => entry.event === event)) {
      this.callbacks.get(listener.handler)?.({ event, id: listener.eventId, payload });
    }
  }

  subscribedEvents(): string[] {
    return this.listeners.map((listener) => listener.event);
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }

  callsOf(command: string): Call[] {
    return this.calls.filter((call) => call.command === command);
  }

  install(): this {
    window.__ZORVANE_SHELL__ = this;
    return this;
  }
}
