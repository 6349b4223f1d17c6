import { X } from 'lucide-react';
import { trapFocus } from '../input/focusTrap';
import { useEffect, useRef } from 'react';
import type { InPlaceProps } from '../frame/slotProps';

export const guideCards: readonly { keys: string; title: string; text: string }[] = [
  {
    keys: 'CLICK / A / ENTER',
    title: 'Open the chosen window',
    text: 'Click a preview, or select it with the controller and press A/Cross, to restore and switch immediately.',
  },
  {
    keys: 'LS / D-PAD / ← →',
    title: 'Choose without opening',
    text: 'Use the arrows, stick, D-pad, or mouse wheel to select a normal or minimized window. Hover alone never switches or closes Zorvane.',
  },
  {
    keys: 'X / SQUARE',
    title: 'Open Quick Actions',
    text: 'Minimize, favorite, hide, move to another display, or close the selected window.',
  },
  {
    keys: 'Y / TRIANGLE',
    title: 'Search with controller',
    text: 'Open the on-screen keyboard, type with A/Cross, erase with X/Square, and close it with B/Circle.',
  },
];

/** Explains the tessal view; live previews stay off while it shows, so nothing covers it. */
export function AdvancedViewGuide({ app }: InPlaceProps) {
  const confirm = useRef<HTMLButtonElement>(null);
  useEffect(() => confirm.current?.focus(), []);
  const close = () => app.setState({ advancedGuideOpen: false });
  return (
    <div className="modal-backdrop" ref={trapFocus}>
      <section className="advanced-guide" role="dialog" aria-modal="true" aria-labelledby="advanced-guide-title">
        <button type="button" className="modal-close" aria-label="Close Advanced View guide" onClick={close}>
          <X />
        </button>
        <p className="eyebrow">ADVANCED VIEW GUIDE</p>
        <h2 id="advanced-guide-title">Manage several open windows at once</h2>
        <p className="advanced-guide-lead">
          The radial wheel is fastest for normal switching. Advanced View is an optional visual control room. Live previews pause
          while this guide is open so nothing covers these instructions.
        </p>
        <div className="advanced-guide-grid">
          {guideCards.map((card) => (
            <article key={card.keys}>
              <kbd>{card.keys}</kbd>
              <strong>{card.title}</strong>
              <span>{card.text}</span>
            </article>
          ))}
        </div>
        <button type="button" className="button primary" ref={confirm} onClick={close}>
          Got it - show my windows
        </button>
      </section>
    </div>
  );
}
