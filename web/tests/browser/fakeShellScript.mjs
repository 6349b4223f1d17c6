// Injected before the page's own code: a bridge object built to the shell's contract, recording
// every call so the test can read the page's side of the handshake.
export function installFakeShell() {
  const calls = [];
  const callbacks = new Map();
  const listeners = [];
  let nextId = 1;
  const settings = JSON.parse(window.name || 'null');
  window.__zorvaneTest = {
    calls,
    emit(event, payload) {
      for (const listener of listeners.filter((entry) => entry.event === event)) {
        callbacks.get(listener.handler)?.({ event, id: listener.eventId, payload });
      }
    },
  };
  window.__ZORVANE_SHELL__ = Object.freeze({
    invoke(command, args) {
      calls.push({ command, args });
      return new Promise((resolve) => setTimeout(resolve, 1)).then(() => {
        switch (command) {
          case 'event.listen': {
            const eventId = nextId++;
            listeners.push({ event: args.event, eventId, handler: args.handler });
            return eventId;
          }
          case 'get_settings':
            return settings;
          case 'get_monitors':
            return [];
          case 'get_updater_status':
            return { configured: true, signingReady: false, channel: 'stable', endpoint: 'https://feed', message: '' };
          case 'get_quick_access':
            return { apps: [], folders: [] };
          case 'list_windows':
            return { windows: [], fortniteRunning: false, enumerationMs: 1 };
          case 'save_settings':
            return args.settings;
          default:
            return null;
        }
      });
    },
    registerCallback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  });
}
