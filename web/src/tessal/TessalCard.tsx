import { AppWindow, CircleStar, Monitor, Pin, ShieldAlert } from 'lucide-react';
import { memo, useEffect, useRef, type CSSProperties, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react';
import type { PreviewSyncResult, WindowEntry } from '../types';

export interface TessalCardProps {
  window: WindowEntry;
  offset: number;
  selected: boolean;
  favorite: boolean;
  preview?: PreviewSyncResult;
  onSelect: (window: WindowEntry) => void;
  onConfirm: (window: WindowEntry) => void;
  onFavorite: (window: WindowEntry) => void;
}

/** A quick click confirms; a longer hold or a drag only selects. */
export const confirmWithinMs = 900;
export const confirmWithinPx = 8;
const liveTooltip = 'Desktop Window Manager live preview';

interface Press {
  x: number;
  y: number;
  at: number;
}

function statusText(window: WindowEntry): string {
  if (window.minimized) return 'MINIMIZED · WILL RESTORE';
  return window.maximized ? 'MAXIMIZED' : 'READY';
}

/**
 * One window of the carousel, placed by its offset from the selected card. Memoised: with hundreds
 * of windows a step must redraw only the cards whose place changed.
 */
export const TessalCard = memo(function TessalCard({ window, offset, selected, favorite, preview, onSelect, onConfirm, onFavorite }: TessalCardProps) {
  const body = useRef<HTMLDivElement>(null);
  const card = useRef<HTMLElement>(null);
  const press = useRef<Press | null>(null);
  const depth = Math.abs(offset);
  const outOfRange = depth > 2;
  const live = preview?.live === true;
  const reason = typeof preview?.reason === 'string' && preview.reason !== '' ? preview.reason : liveTooltip;

  const onPointerDown = (event: PointerEvent) => {
    onSelect(window);
    // The events' own times measure the user's hold, not how long a busy page took to handle them.
    press.current = event.isPrimary && event.button === 0 ? { x: event.clientX, y: event.clientY, at: event.timeStamp } : null;
  };
  const onClick = (event: MouseEvent) => {
    const record = press.current;
    press.current = null;
    if (event.detail === 0) return onConfirm(window);
    if (!record || event.button !== 0) return;
    const distance = Math.hypot(event.clientX - record.x, event.clientY - record.y);
    if (event.timeStamp - record.at <= confirmWithinMs && distance <= confirmWithinPx) onConfirm(window);
  };
  // While a card holds the focus, the focus follows the selection, so the keys act on what is shown.
  useEffect(() => {
    const focused = document.activeElement;
    if (selected && focused !== card.current && focused instanceof Element && focused.matches('.tessal-card-position')) card.current?.focus();
  }, [selected]);
  const onKeyDown = (event: KeyboardEvent) => {
    // The card's own buttons keep their keys.
    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    onConfirm(window);
  };
  const onPointerMove = (event: PointerEvent) => {
    const element = body.current;
    if (!selected || !element) return;
    const box = element.getBoundingClientRect();
    const px = ((event.clientX - box.left) / box.width - 0.5) * 2;
    const py = ((event.clientY - box.top) / box.height - 0.5) * 2;
    element.style.setProperty('--tilt-x', `${(-py * 2.4).toFixed(2)}deg`);
    element.style.setProperty('--tilt-y', `${(px * 3.2).toFixed(2)}deg`);
  };
  const onPointerLeave = () => {
    body.current?.style.setProperty('--tilt-x', '0deg');
    body.current?.style.setProperty('--tilt-y', '0deg');
  };

  const className = ['tessal-card-position', selected ? 'selected' : '', outOfRange ? 'out-of-range' : ''].filter(Boolean).join(' ');
  const style = { '--tessal-offset': offset, '--tessal-depth': depth, zIndex: 20 - depth } as CSSProperties;
  return (
    <article
      ref={card}
      className={className}
      style={style}
      inert={outOfRange || undefined}
      aria-label={`${window.title}, ${window.executable}, ${window.monitorName}`}
      aria-current={selected || undefined}
      tabIndex={selected ? 0 : -1}
      onPointerDown={onPointerDown}
      onPointerCancel={() => {
        press.current = null;
      }}
      onClick={onClick}
      onKeyDown={onKeyDown}
    >
      <div className="tessal-card" ref={body} onPointerMove={onPointerMove} onPointerLeave={onPointerLeave}>
        <div className="card-energy" aria-hidden="true" />
        <div className="preview-frame">
          <div className="preview-corners" aria-hidden="true" />
          <div className="preview-surface" data-preview-hwnd={window.hwnd}>
            <div className={live ? 'preview-fallback is-live' : 'preview-fallback'}>
              {window.iconDataUrl ? <img src={window.iconDataUrl} alt="" draggable={false} /> : <img className="brand-fallback" src="/branding/zorvane-logo.png" alt="" draggable={false} />}
              <span>{window.iconDataUrl ? 'EXECUTABLE ICON' : 'ZORVANE FALLBACK'}</span>
            </div>
          </div>
          <div className={live ? 'preview-badge live' : 'preview-badge fallback'} title={reason}>
            {live ? (
              <>
                <i />
                LIVE DWM
              </>
            ) : (
              <>
                <ShieldAlert size={12} />
                ICON MODE
              </>
            )}
          </div>
          <span className="monitor-badge">
            <Monitor size={12} /> {window.monitorName}
          </span>
        </div>
        <div className="card-details">
          <div className="app-identity">
            <span className="app-icon">{window.iconDataUrl ? <img src={window.iconDataUrl} alt="" draggable={false} /> : <CircleStar size={23} />}</span>
            <div>
              <h2>{window.title}</h2>
              <p>{window.executable}</p>
            </div>
          </div>
          <div className="card-actions">
            <button
              type="button"
              className="card-open-button"
              tabIndex={selected ? undefined : -1}
              aria-label={`Open / switch to ${window.title}`}
              onClick={(event) => {
                event.stopPropagation();
                onConfirm(window);
              }}
            >
              <AppWindow size={15} />
              OPEN / SWITCH
            </button>
            <button
              type="button"
              className={favorite ? 'favorite-button active' : 'favorite-button'}
              tabIndex={selected ? undefined : -1}
              aria-label={favorite ? `Remove ${window.executable} from favorites` : `Favorite ${window.executable}`}
              title={favorite ? 'Remove favorite' : 'Add favorite'}
              onClick={(event) => {
                event.stopPropagation();
                onFavorite(window);
              }}
            >
              <Pin size={17} fill={favorite ? 'currentColor' : 'none'} />
            </button>
          </div>
        </div>
        <div className="card-status">
          <span className={window.minimized ? 'status-dot idle' : 'status-dot'} />
          {statusText(window)}
        </div>
      </div>
    </article>
  );
});
