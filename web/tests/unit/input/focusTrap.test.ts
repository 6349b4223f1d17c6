import { afterEach, describe, expect, it } from 'vitest';
import { moveFocus } from '../../../src/input/focus';
import { trapFocus } from '../../../src/input/focusTrap';

// Behind: a title bar button. Two modals, the keyboard opened over Quick Actions.
function page() {
  document.body.innerHTML = `
    <button id="behind">back</button>
    <div id="actions"><button id="a1">a1</button><button id="a2" disabled>a2</button><button id="a3">a3</button></div>
    <div id="keys"><button id="k1">k1</button><button id="k2">k2</button></div>`;
  const byId = (id: string) => document.getElementById(id)!;
  return byId;
}
const focused = () => document.activeElement?.id ?? '';
const press = (init: KeyboardEventInit) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event.defaultPrevented;
};

const releases: (() => void)[] = [];
afterEach(() => releases.splice(0).forEach((release) => release()));
const open = (element: HTMLElement) => releases.push(trapFocus(element)!);

describe('trapFocus', () => {
  it("cycles Tab and Shift+Tab over the top modal's enabled controls, WebKitGTK's Shift+Tab too", () => {
    const byId = page();
    byId('behind').focus();
    open(byId('actions'));
    // The focus left behind is dropped; nothing inside takes it yet.
    expect(focused()).toBe('');
    const tab = { key: 'Tab', code: 'Tab' };
    const shiftTab = { key: 'Tab', code: 'Tab', shiftKey: true };
    const webkitShiftTab = { key: 'Unidentified', code: 'Tab', shiftKey: true };
    const seen = [tab, tab, tab, shiftTab, webkitShiftTab, webkitShiftTab].map((key) => (press(key), focused()));
    expect(seen).toEqual(['a1', 'a3', 'a1', 'a3', 'a1', 'a3']);
    // Ctrl+Tab and other keys pass untouched.
    expect([press({ key: 'Tab', code: 'Tab', ctrlKey: true }), press({ key: 'Enter' })]).toEqual([false, false]);
  });

  it('the modal opened last holds the focus until it closes; focus sent behind goes back', () => {
    const byId = page();
    open(byId('actions'));
    byId('a3').focus();
    byId('behind').focus();
    expect(focused()).toBe('a3');
    open(byId('keys'));
    byId('k2').focus();
    byId('a1').focus();
    expect(focused()).toBe('k2');
    // The App's controller steps only among the top modal's controls.
    moveFocus(1);
    expect(focused()).toBe('k1');
    releases.pop()!();
    byId('a1').focus();
    expect(focused()).toBe('a1');
    releases.pop()!();
    byId('behind').focus();
    expect(focused()).toBe('behind');
    expect(press({ key: 'Tab', code: 'Tab' })).toBe(false);
  });
});
