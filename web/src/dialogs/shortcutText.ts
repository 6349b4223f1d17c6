/** Key names that count as modifiers while recording: they add no key part of their own. */
export const modifierKeyNames: readonly string[] = ['Control', 'Alt', 'Shift', 'Meta'];

/** Combinations Windows keeps for itself; registering them would never fire. */
export const reservedShortcuts: readonly string[] = ['Alt+Tab', 'Alt+F4', 'Super+L', 'Ctrl+Alt+Delete', 'Ctrl+Shift+Escape'];

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export interface CapturedShortcut {
  text: string;
  parts: number;
  /** The error line's text; empty when the combination shows no error. */
  error: string;
}

function keyPart(press: KeyPress): string {
  if (press.code === 'Space') return 'Space';
  const part = [...press.key].length === 1 ? press.key.toUpperCase() : press.key.replace(/^Arrow/, '');
  return part === 'Esc' ? 'Escape' : part;
}

/** The shortcut text of one key press: modifiers in a fixed order, then at most one key. */
export function shortcutFromKeyEvent(press: KeyPress): string {
  return captureShortcut(press).text;
}

/** A key press turned into the text, its part count and the rule it breaks, if any. */
export function captureShortcut(press: KeyPress): CapturedShortcut {
  const parts: string[] = [];
  if (press.ctrlKey) parts.push('Ctrl');
  if (press.altKey) parts.push('Alt');
  if (press.shiftKey) parts.push('Shift');
  if (press.metaKey) parts.push('Super');
  const modifierOnly = modifierKeyNames.includes(press.key);
  if (!modifierOnly) parts.push(keyPart(press));
  const text = parts.join('+');
  let error = '';
  if (reservedShortcuts.includes(text)) error = 'Windows reserves that shortcut. Choose a different combination.';
  else if (!modifierOnly && parts.length < 2) error = 'Include at least one modifier key.';
  return { text, parts: parts.length, error };
}

/** Whether a captured combination may go to the native check. */
export function shortcutApplicable(captured: CapturedShortcut): boolean {
  return captured.parts >= 2 && !reservedShortcuts.includes(captured.text);
}

/** A failure's text without a leading "Error:" and the blanks after it. */
export function failureText(failure: unknown): string {
  return String(failure).replace(/^Error:\s*/, '');
}
