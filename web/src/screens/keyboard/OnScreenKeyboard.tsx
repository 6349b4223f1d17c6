import { Check, Delete, Search, Trash2, X } from 'lucide-react';
import { trapFocus } from '../../input/focusTrap';
import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { OnScreenKeyboardProps } from '../../frame/slotProps';

export const onScreenKeyboardRows: readonly (readonly string[])[] = [
  ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0'],
  ['Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P'],
  ['A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L'],
  ['Z', 'X', 'C', 'V', 'B', 'N', 'M'],
];

const hints: readonly [string, string][] = [
  ['LS / D-PAD', ' MOVE'],
  ['A / CROSS', ' TYPE'],
  ['X / SQUARE', ' BACKSPACE'],
  ['B / CIRCLE', ' CLOSE'],
];

/**
 * The controller's text input for the two searches. It keeps no text: every edit hands the whole
 * new text to `onChange`, and the App moves the focus among its keys.
 */
export function OnScreenKeyboard({ value, title, onChange, onDone, onClose }: OnScreenKeyboardProps) {
  const firstKey = useRef<HTMLButtonElement>(null);
  useEffect(() => firstKey.current?.focus(), []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    } else if (event.key === 'Backspace') {
      event.preventDefault();
      onChange(value.slice(0, -1));
    }
  };

  return (
    <div className="controller-keyboard-backdrop" role="presentation" ref={trapFocus}>
      <section
        className="controller-keyboard"
        role="dialog"
        aria-modal="true"
        aria-labelledby="controller-keyboard-title"
        onKeyDown={onKeyDown}
      >
        <header>
          <span>
            <Search />
          </span>
          <div>
            <small>CONTROLLER TEXT INPUT</small>
            <h2 id="controller-keyboard-title">{title}</h2>
          </div>
          <button type="button" aria-label="Close on-screen keyboard" onClick={() => onClose()}>
            <X />
          </button>
        </header>
        <output aria-label="Search text">{value === '' ? 'Start typing...' : value}</output>
        <div className="controller-key-grid" data-controller-group="on-screen-keyboard">
          {onScreenKeyboardRows.map((row, rowIndex) => (
            <div key={row[0]} className={`controller-key-row row-${row.length}`}>
              {row.map((key, keyIndex) => (
                <button
                  key={key}
                  type="button"
                  aria-label={`Type ${key}`}
                  ref={rowIndex === 0 && keyIndex === 0 ? firstKey : undefined}
                  onClick={() => onChange(value + key)}
                >
                  {key}
                </button>
              ))}
            </div>
          ))}
          <div className="controller-key-actions">
            <button type="button" className="keyboard-wide" aria-label="Type space" onClick={() => onChange(`${value} `)}>
              SPACE
            </button>
            <button type="button" className="keyboard-action" aria-label="Backspace" onClick={() => onChange(value.slice(0, -1))}>
              <Delete /> BACKSPACE
            </button>
            <button type="button" className="keyboard-action" aria-label="Clear search" onClick={() => onChange('')}>
              <Trash2 /> CLEAR
            </button>
            <button type="button" className="keyboard-done" aria-label="Done with on-screen keyboard" onClick={() => onDone()}>
              <Check /> DONE
            </button>
          </div>
        </div>
        <footer>
          {hints.map(([button, word]) => (
            <span key={button}>
              <kbd>{button}</kbd>
              {word}
            </span>
          ))}
        </footer>
      </section>
    </div>
  );
}
