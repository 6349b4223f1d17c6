import { AppWindow, ArrowRightLeft, EyeOff, Minus, Pin, Trash2, X } from 'lucide-react';
import { trapFocus } from '../input/focusTrap';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { QuickActionsDialogProps } from '../frame/slotProps';

const arrowSteps: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -2, ArrowDown: 2 };

/** The monitor's name up to its first " ·", which sets the primary mark apart. */
export const monitorShortName = (name: string) => {
  const cut = name.indexOf(' ·');
  return cut === -1 ? name : name.slice(0, cut);
};

/** Window commands for one window; the frame runs them and closes the dialog on success. */
export function QuickActionsDialog(props: QuickActionsDialogProps) {
  const { window, monitors, favorite } = props;
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const dialog = useRef<HTMLElement>(null);

  // The first command takes the focus a frame after the dialog shows, unless a key has already put
  // it on one of the dialog's controls: a slow frame must not pull a keyboard user back.
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const section = dialog.current;
      const focused = document.activeElement;
      if (!section || (focused !== section && section.contains(focused))) return;
      section.querySelector<HTMLElement>('[data-quick-action]')?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, []);

  const runBusy = async (operation: () => unknown) => {
    setBusy(true);
    try {
      await operation();
    } catch {
      // The frame reports failures; the dialog only unlocks.
    } finally {
      setBusy(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const step = arrowSteps[event.key];
    if (step === undefined || !dialog.current) return;
    const items = [...dialog.current.querySelectorAll<HTMLButtonElement>('[data-quick-action]')].filter((item) => !item.disabled);
    if (items.length === 0) return;
    event.preventDefault();
    event.stopPropagation();
    const position = Math.max(0, items.indexOf(document.activeElement as HTMLButtonElement));
    items[(((position + step) % items.length) + items.length) % items.length].focus();
  };

  const others = monitors.filter((monitor) => monitor.index !== window.monitorIndex);
  return (
    <div className="modal-backdrop" role="presentation" ref={trapFocus}>
      <section
        className="modal quick-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby="actions-title"
        ref={dialog}
        onKeyDown={onKeyDown}
      >
        <button type="button" className="icon-button modal-close" aria-label="Close quick actions" onClick={() => props.onDismiss()}>
          <X size={18} />
        </button>
        <p className="eyebrow">WINDOW COMMANDS</p>
        <h2 id="actions-title">Quick Actions</h2>
        <div className="quick-target">
          <span>{window.iconDataUrl ? <img src={window.iconDataUrl} alt="" /> : <AppWindow size={24} />}</span>
          <div>
            <strong>{window.title}</strong>
            <small>{window.executable}</small>
          </div>
        </div>
        <div className="action-grid">
          <button type="button" data-quick-action="" disabled={busy} onClick={() => void runBusy(props.onMinimize)}>
            <Minus />
            <strong>Minimize</strong>
            <small>Send to taskbar</small>
          </button>
          <button type="button" data-quick-action="" onClick={() => props.onFavorite()}>
            <Pin />
            <strong>{favorite ? 'Unfavorite' : 'Favorite'}</strong>
            <small>{favorite ? 'Remove pin' : 'Keep it close'}</small>
          </button>
          <button type="button" data-quick-action="" onClick={() => props.onHide()}>
            <EyeOff />
            <strong>Hide from Tessal</strong>
            <small>Change in Favorites</small>
          </button>
          {others.map((monitor) => (
            <button
              key={monitor.id}
              type="button"
              data-quick-action=""
              disabled={busy}
              onClick={() => void runBusy(() => props.onMove(monitor.index))}
            >
              <ArrowRightLeft />
              <strong>Move to {monitorShortName(monitor.name)}</strong>
              <small>
                {monitor.width}×{monitor.height}
              </small>
            </button>
          ))}
          <button type="button" className="danger" data-quick-action="" onClick={() => setConfirmOpen(true)}>
            <Trash2 />
            <strong>Close window</strong>
            <small>Confirmation required</small>
          </button>
        </div>
        {confirmOpen ? (
          <div className="confirm-strip" role="alert">
            <div>
              <strong>Close this application window?</strong>
              <small>Unsaved work may be lost.</small>
            </div>
            <button type="button" className="button ghost" data-quick-action="" onClick={() => setConfirmOpen(false)}>
              Keep open
            </button>
            <button type="button" className="button danger" data-quick-action="" onClick={() => void runBusy(props.onCloseWindow)}>
              Close window
            </button>
          </div>
        ) : null}
      </section>
    </div>
  );
}
