import { Keyboard, RotateCcw, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { HotkeyRecorderProps } from '../frame/slotProps';
import { captureShortcut, failureText, shortcutApplicable, type CapturedShortcut } from './shortcutText';
import { isTab, trapFocus } from '../input/focusTrap';

const nothingCaptured: CapturedShortcut = { text: '', parts: 0, error: '' };

const noModifier = (event: KeyboardEvent) => !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey;

/**
 * Records one key combination and hands it to `onApply`. Every key press is taken ahead of the
 * page, except the keys that can never be a shortcut, so a keyboard-only user can finish or leave
 * it: a bare Escape closes the recorder, Tab and Shift+Tab move between its controls, and a bare
 * Enter or Space presses the focused button or, elsewhere, Enter applies the captured combination.
 */
export function HotkeyRecorder({ current, title = 'Bind Tessal shortcut', onApply, onReset, onClose }: HotkeyRecorderProps) {
  const [captured, setCaptured] = useState<CapturedShortcut>(nothingCaptured);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const applyRef = useRef<() => unknown>(() => undefined);

  useEffect(() => {
    mounted.current = true;
    const onKey = (event: KeyboardEvent) => {
      // The focus trap moves the focus on Tab; nothing else on the page hears these keys.
      if (isTab(event) && !event.ctrlKey && !event.altKey && !event.metaKey) return;
      event.stopImmediatePropagation();
      const onButton = document.activeElement instanceof HTMLButtonElement;
      if (noModifier(event) && (event.key === 'Enter' || event.key === ' ') && onButton) return;
      event.preventDefault();
      if (noModifier(event) && (event.key === 'Escape' || event.key === 'Esc')) {
        closeRef.current();
        return;
      }
      if (noModifier(event) && event.key === 'Enter' && applyRef.current()) return;
      const next = captureShortcut(event);
      setCaptured(next);
      setError(next.error);
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      mounted.current = false;
      window.removeEventListener('keydown', onKey, true);
    };
  }, []);

  const applicable = shortcutApplicable(captured);

  const apply = async () => {
    if (!applicable || busy) return;
    setBusy(true);
    try {
      await onApply(captured.text);
      if (mounted.current) onClose();
    } catch (failure) {
      if (mounted.current) setError(failureText(failure));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  applyRef.current = () => {
    if (!applicable) return false;
    void apply();
    return true;
  };

  const reset = async () => {
    if (!onReset) return;
    try {
      await onReset();
    } catch (failure) {
      if (mounted.current) setError(failureText(failure));
    }
  };

  const hasValue = captured.text !== '';
  return (
    <div className="modal-backdrop" role="presentation" ref={trapFocus}>
      <section className="modal hotkey-modal" role="dialog" aria-modal="true" aria-labelledby="hotkey-title">
        <button type="button" className="icon-button modal-close" aria-label="Close hotkey recorder" title="Close hotkey recorder" onClick={() => onClose()}>
          <X size={18} />
        </button>
        <span className="modal-orb">
          <Keyboard size={24} />
        </span>
        <p className="eyebrow">SMART BINDING</p>
        <h2 id="hotkey-title">{title}</h2>
        <p className="modal-lead">
          Press a modifier and key together. The existing binding stays active until the new one registers successfully.
        </p>
        <div className={hasValue ? 'hotkey-capture has-value' : 'hotkey-capture'} aria-live="polite">
          <small>{hasValue ? 'CAPTURED COMBINATION' : 'LISTENING FOR INPUT'}</small>
          <strong>{hasValue ? captured.text : 'Press keys now…'}</strong>
          {hasValue ? null : <i />}
        </div>
        {error ? (
          <p className="inline-error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="hotkey-current">
          <span>Current binding</span>
          <kbd>{current}</kbd>
        </div>
        <div className="modal-actions">
          {onReset ? (
            <button type="button" className="button ghost" disabled={busy} onClick={() => void reset()}>
              <RotateCcw size={16} /> Reset default
            </button>
          ) : null}
          <button type="button" className="button primary" disabled={busy || !applicable} onClick={() => void apply()}>
            {busy ? 'Registering…' : 'Apply shortcut'}
          </button>
        </div>
      </section>
    </div>
  );
}
