// The page side of the command bridge, added to the top frame before the page's own code.
(() => {
  "use strict";
  // The top frame's page only: a frame inside it never reaches the shell.
  if (window.__ZORVANE_SHELL__ || window.top !== window) return;
  // The transport: WebKitGTK's script message handler, where the shell
  // answers by calling the entry points below, or WebView2's web message
  // channel, where the answers come back as messages.
  const webkitHandler = window.webkit?.messageHandlers?.zorvane;
  const webview = webkitHandler ? undefined : window.chrome?.webview;
  if (!webkitHandler && !webview) return;
  const send = webkitHandler ? (text) => webkitHandler.postMessage(text) : (text) => webview.postMessage(text);
  // "<call id> <JSON of the call>": the id stays readable even when the JSON is not.
  const post = (id, call) => send(`${id} ${JSON.stringify(call)}`);
  const pending = new Map();
  const callbacks = new Map();
  let nextId = 1;

  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        post(id, { command: String(command), args: args === undefined ? {} : args });
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  const registerCallback = (fn) => {
    const id = nextId++;
    callbacks.set(id, fn);
    return id;
  };
  const unregisterCallback = (id) => {
    callbacks.delete(id);
  };

  // Entry points for the native side, which evaluates calls to them.
  const settle = (id, ok, payload) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (ok) call.resolve(payload);
    else call.reject(payload);
  };
  const deliver = (id, payload) => {
    const fn = callbacks.get(id);
    if (fn) fn(payload);
  };
  for (const [name, value] of [
    ["__ZORVANE_SHELL_SETTLE__", settle],
    ["__ZORVANE_SHELL_DELIVER__", deliver],
  ]) {
    Object.defineProperty(window, name, { value, writable: false, enumerable: false, configurable: false });
  }
  if (webview) {
    webview.addEventListener("message", (event) => {
      const message = event.data;
      if (message === null || typeof message !== "object") return;
      if (typeof message.settle === "number") settle(message.settle, message.ok === true, message.payload);
      else if (typeof message.deliver === "number") deliver(message.deliver, message.payload);
    });
  }
  Object.defineProperty(window, "__ZORVANE_SHELL__", {
    value: Object.freeze({ invoke, registerCallback, unregisterCallback }),
    writable: false,
    enumerable: false,
    configurable: false,
  });

  // Window drag regions: only a press on an element that itself carries the attribute.
  window.addEventListener(
    "mousedown",
    (event) => {
      const target = event.target;
      if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute("data-zorvane-drag-region"))
        return;
      event.preventDefault();
      invoke(event.detail === 2 ? "window.internal_toggle_maximize" : "window.start_dragging", {}).catch(() => {});
    },
    true,
  );
  // A file dropped where the page does not take it must not navigate the window away.
  for (const type of ["dragover", "drop"]) window.addEventListener(type, (event) => event.preventDefault());
})();
