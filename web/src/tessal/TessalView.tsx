import { ChevronLeft, ChevronRight, CircleQuestionMark, Funnel, Gamepad2, RefreshCw, Search, SlidersHorizontal, X } from 'lucide-react';
import { useCallback, useEffect, useRef } from 'react';
import { samePath, windowPath } from '../bridge/paths';
import { tessalCardOffset } from '../app/tessalActions';
import type { TessalFilter } from '../app/types';
import type { WindowEntry } from '../types';
import type { InPlaceProps } from '../frame/slotProps';
import { TessalCard } from './TessalCard';
import { countChip, emptyHeading, scanReadout } from './tessalText';

export const tessalFilters: readonly { id: TessalFilter; label: string }[] = [
  { id: 'all', label: 'All open windows' },
  { id: 'favorites', label: 'Open favorites' },
  { id: 'companion', label: 'Fortnite companions' },
];

/**
 * Cards beyond the second on either side are hidden and stand at the third place, so a step leaves
 * them unchanged and only the few cards that move are drawn again.
 */
const shownOffset = (offset: number) => Math.max(-3, Math.min(3, offset));

/** The card carousel of the other applications' windows, drawn from App state alone. */
export function TessalView({ app }: InPlaceProps) {
  const { state, tessalWindows, selectedTessalIndex } = app;
  const { settings } = state;
  const section = useRef<HTMLElement>(null);

  // React's wheel listeners are passive; this one must be able to keep the event from the cards.
  const handleWheel = app.handleTessalWheel;
  useEffect(() => {
    const element = section.current;
    if (!element) return;
    element.addEventListener('wheel', handleWheel, { capture: true, passive: false });
    return () => element.removeEventListener('wheel', handleWheel, { capture: true });
  }, [handleWheel]);

  const { switchToWindow } = app;
  const confirmCard = useCallback((window: WindowEntry) => void switchToWindow(window), [switchToWindow]);
  const set = app.setState;
  const count = tessalWindows.length;
  return (
    <section className="tessal-screen screen" aria-labelledby="tessal-heading" ref={section}>
      <div className="tessal-toolbar">
        <div>
          <p className="eyebrow">OPTIONAL ADVANCED VIEW</p>
          <h1 id="tessal-heading">
            Zorvane <span>{countChip(count)}</span>
          </h1>
          <p className="tessal-description">Click a preview to switch. Hover, filters, and scrolling never close Zorvane.</p>
        </div>
        <div className="tessal-tools" data-controller-group="view-controls">
          <label className="search-box">
            <Search size={16} />
            <input
              ref={(element) => {
                app.refs.tessalSearchInput.current = element;
              }}
              type="text"
              value={state.tessalSearch}
              placeholder="Type to search windows"
              aria-label="Search open windows"
              onChange={(event) => set({ tessalSearch: event.target.value })}
            />
            {state.tessalSearch !== '' ? (
              <button
                type="button"
                aria-label="Clear search"
                onClick={() => {
                  // The button goes with the text; the focus stays in the search box rather than being dropped.
                  set({ tessalSearch: '' });
                  app.refs.tessalSearchInput.current?.focus();
                }}
              >
                <X size={13} />
              </button>
            ) : null}
          </label>
          <button
            type="button"
            className="icon-button controller-keyboard-button"
            title="Open controller keyboard"
            aria-label="Open on-screen keyboard"
            onClick={() => app.openOnScreenKeyboard('tessal')}
          >
            <Gamepad2 size={16} />
          </button>
          <button type="button" className="advanced-help-button" onClick={app.openAdvancedGuide}>
            <CircleQuestionMark size={16} />
            How to use
          </button>
          <button
            type="button"
            className="icon-button"
            title="Refresh open windows"
            aria-label="Refresh open windows"
            onClick={() => void app.scanWindows()}
          >
            <RefreshCw size={16} />
          </button>
        </div>
      </div>
      <div className="filter-row">
        <div data-controller-group="view-controls">
          {tessalFilters.map((filter) => (
            <button
              key={filter.id}
              type="button"
              className={state.tessalFilter === filter.id ? 'active' : undefined}
              aria-pressed={state.tessalFilter === filter.id}
              onClick={() => app.setTessalFilter(filter.id)}
            >
              <Funnel size={12} />
              {filter.label}
            </button>
          ))}
        </div>
        <span>{scanReadout(state.enumerationMs, state.monitors.length)}</span>
      </div>
      {count > 0 ? (
        <>
          <div className="tessal-stage">
            {tessalWindows.map((window, index) => (
              <TessalCard
                key={window.hwnd}
                window={window}
                offset={shownOffset(tessalCardOffset(index, selectedTessalIndex, count))}
                selected={index === selectedTessalIndex}
                favorite={settings.favoriteApps.some((entry) => samePath(entry, windowPath(window)))}
                preview={state.previewStates[window.hwnd]}
                onSelect={app.selectTessalCard}
                onConfirm={confirmCard}
                onFavorite={app.toggleFavoriteWindow}
              />
            ))}
            <div className="stage-horizon" aria-hidden="true">
              <i />
              <b />
            </div>
          </div>
          <div className="selection-rail" aria-label="Window selection">
            {tessalWindows.map((window, index) => (
              <button
                key={window.hwnd}
                type="button"
                aria-label={`Select ${window.title}`}
                className={index === selectedTessalIndex ? 'active' : undefined}
                onClick={() => set({ selectedHwnd: window.hwnd })}
              >
                <i />
              </button>
            ))}
          </div>
          <div className="tessal-footer">
            <div className="input-hints">
              <span>
                <kbd>
                  <ChevronLeft size={12} />
                  <ChevronRight size={12} />
                </kbd>
                NAVIGATE
              </span>
              <span>
                <kbd>ENTER</kbd>SWITCH
              </span>
              <span>
                <kbd>X</kbd>ACTIONS
              </span>
              <span>
                <kbd>Y</kbd>KEYBOARD
              </span>
              <span>
                <kbd>ESC / B</kbd>BACK
              </span>
              {settings.controllerEnabled ? (
                <span>
                  <Gamepad2 size={14} />
                  CONTROLLER READY
                </span>
              ) : null}
            </div>
            <button type="button" className="quick-action-button" onClick={() => set({ quickActionsOpen: true })}>
              <SlidersHorizontal size={16} />
              Quick Actions
              <kbd>X</kbd>
            </button>
          </div>
        </>
      ) : (
        <div className="branded-empty tessal-empty">
          <img src="/branding/zorvane-logo.png" alt="Halvorn" />
          <p className="eyebrow">NO MATCHING WINDOWS</p>
          <h2>{emptyHeading(state.tessalSearch, state.tessalFilter)}</h2>
          <span>Protected, invisible, cloaked, tool, shell, duplicate, and Tessal windows are filtered safely.</span>
          <button
            type="button"
            className="button primary"
            onClick={() => {
              set({ tessalSearch: '' });
              app.setTessalFilter('all');
              void app.scanWindows();
            }}
          >
            <RefreshCw size={15} />
            Reset and scan
          </button>
        </div>
      )}
    </section>
  );
}
