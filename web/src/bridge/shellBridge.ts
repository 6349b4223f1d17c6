// The object the desktop shell injects before the page's own code runs.

export interface ShellEventDelivery {
  event: string;
  id: number;
  payload: unknown;
}

export interface ShellBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  registerCallback(fn: (payload: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __ZORVANE_SHELL__?: ShellBridge;
  }
}

export function shellBridge(): ShellBridge | undefined {
  return typeof window !== 'undefined' ? window.__ZORVANE_SHELL__ : undefined;
}
