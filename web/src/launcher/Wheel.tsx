import { Plus, Search } from 'lucide-react';
import { useEffect, useLayoutEffect, useMemo, useRef, type CSSProperties, type KeyboardEvent, type PointerEvent, type WheelEvent } from 'react';
import type { LauncherItem } from '../app/launcherItems';
import { logo } from './CompactTrigger';
import { ItemIcon } from './ItemIcon';
import type { RotateProps, WheelProps } from './launcherProps';
import { keepFocus, stopPress } from './orbitEvents';
import { dragStep, slotPosition, visibleSlots, wheelStep } from './wheelGeometry';

/**
 * A tile's place as its offset from the layer's centre, in hundredths of the layer: the stylesheet
 * moves the tile there with `translate`, which the compositor animates, not with left and top,
 * which would lay out and paint the turning tiles again every frame.
 */
export function slotOffset(left: number, top: number): CSSProperties {
  return { '--slot-x': `${left - 50}`, '--slot-y': `${top - 50}` } as CSSProperties;
}
/**
 * Keeps every tile's turn back at the layer's own turn: a tile that joins the wheel mid-turn (a new
 * window in the list) starts its animation afresh, and would stand askew by the layer's angle.
 * It runs after a commit that changed the tiles, never while the wheel merely turns.
 */
function alignTurns(layer: HTMLElement | null) {
  if (!layer || typeof layer.getAnimations !== 'function') return;
  const turn = (element: Element) => element.getAnimations().find((animation) => (animation as CSSAnimation).animationName === 'radial-turn');
  const wheel = turn(layer);
  if (!wheel) return;
  for (const tile of layer.querySelectorAll('.radial-item')) {
    const back = turn(tile);
    if (!back) continue;
    // A tile's turn not started yet takes the wheel's start (a time set on it would count from
    // its own start); any other takes the wheel's time, which keeps its play state.
    if (back.pending && back.playState === 'running' && wheel.startTime !== null) back.startTime = wheel.startTime;
    else if (back.currentTime !== wheel.currentTime) back.currentTime = wheel.currentTime;
  }
}

/** The launcher's mouse wheel and its drag from the background, each stepping the selection. */
export function useWheelDrag({ onRotate }: RotateProps, onPress: () => void) {
  const anchor = useRef<{ x: number; y: number } | null>(null);
  const endDrag = () => {
    anchor.current = null;
  };
  // A drag whose release never arrives (the window lost the focus meanwhile) ends here, so a plain
  // pointer move afterwards cannot turn the wheel.
  useEffect(() => {
    const onBlur = () => {
      anchor.current = null;
    };
    window.addEventListener('blur', onBlur);
    return () => window.removeEventListener('blur', onBlur);
  }, []);
  return {
    onWheel: (event: WheelEvent) => {
      const step = wheelStep(event.deltaY);
      if (step !== null) void onRotate(step);
    },
    onPointerDown: (event: PointerEvent<HTMLElement>) => {
      onPress();
      anchor.current = { x: event.clientX, y: event.clientY };
      event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    onPointerMove: (event: PointerEvent<HTMLElement>) => {
      const from = anchor.current;
      if (!from) return;
      const step = dragStep(event.clientX - from.x, event.clientY - from.y);
      if (step === null) return;
      anchor.current = { x: event.clientX, y: event.clientY };
      void onRotate(step);
    },
    onPointerUp: endDrag,
    onPointerCancel: endDrag,
    onLostPointerCapture: endDrag,
    // A menu press never sends its release to the page.
    onContextMenu: endDrag,
  };
}

function coreTexts(category: string, items: readonly LauncherItem[], selectedIndex: number) {
  const selected = items[selectedIndex];
  const home = category === 'home';
  const small = home ? 'ZORVANE LAUNCHER' : category.toUpperCase();
  const strong = selected ? selected.title : home ? 'QUICK ACCESS' : 'NO SHORTCUTS';
  const em = home
    ? 'Click an icon · wheel to rotate'
    : selected
      ? `${selectedIndex + 1} OF ${items.length} · ${selected.subtitle || 'Ready'}`
      : 'Add a shortcut from the + menu';
  const label = home ? 'Collapse launcher' : selected ? `Open selected: ${selected.title}` : 'Return to launcher categories';
  return { small, strong, em, label };
}

function emptyText(category: string, search: string): string {
  if (search !== '') return 'No matching apps or shortcuts';
  if (category === 'windows') return 'No active app windows found';
  if (category === 'apps') return 'Loading installed apps…';
  return 'Use + to add your first shortcut';
}

interface Props extends WheelProps {
  orbiting: boolean;
  onHover: (hovered: boolean) => void;
  activate: (index: number) => void;
  openMenu: (index: number) => void;
}

/** The ring of tiles around the core, which names the selected tile and opens it. */
export function Wheel({ orbiting, onHover, activate, openMenu, ...props }: Props) {
  const { category, items, selectedIndex, search } = props;
  const count = items.length;
  const itemLayer = useRef<HTMLDivElement | null>(null);
  const coreButton = useRef<HTMLButtonElement | null>(null);
  const focusSelectedTile = useRef(false);
  const slots = useMemo(() => visibleSlots(items.length, selectedIndex), [items, selectedIndex]);
  useLayoutEffect(() => alignTurns(itemLayer.current), [slots, orbiting]);

  useEffect(() => {
    if (!focusSelectedTile.current) return;
    focusSelectedTile.current = false;
    itemLayer.current?.querySelector<HTMLElement>('.radial-item.selected')?.focus();
  }, [selectedIndex, items]);

  const selected = items[selectedIndex];
  const core = coreTexts(category, items, selectedIndex);

  // Focus selects a tile and the selected tile moves to the first slot, so the browser's own order
  // would circle the wheel for ever: Tab walks the list once, then leaves for the core, and
  // Shift+Tab walks it back.
  const focusTile = (index: number) => {
    if (index === selectedIndex) {
      itemLayer.current?.querySelector<HTMLElement>('.radial-item.selected')?.focus();
      return;
    }
    focusSelectedTile.current = true;
    void props.onSelect(index);
  };
  const onTileKey = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    if (event.key !== 'Tab') return;
    if (!event.shiftKey && index === count - 1) {
      event.preventDefault();
      coreButton.current?.focus();
    } else if (event.shiftKey && index > 0) {
      event.preventDefault();
      focusTile(index - 1);
    }
  };
  const onCoreKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== 'Tab' || !event.shiftKey || count === 0) return;
    event.preventDefault();
    focusTile(count - 1);
  };

  return (
    <>
      <div className="radial-outer-glow" aria-hidden="true">
        <span className="radial-halo radial-halo-green" />
        <span className="radial-halo radial-halo-purple" />
        <i />
        <b />
      </div>
      <div className="radial-segment-grid" aria-hidden="true" />
      <div className="radial-crest" aria-hidden="true">
        <strong>Zorvane</strong>
        <span>QUICK ACCESS</span>
      </div>
      {/* Keyed by the category, so a new category starts unturned. */}
      <div key={category} ref={itemLayer} className={`radial-item-layer ${orbiting ? 'is-orbiting' : 'is-paused'}`}>
        {slots.map((index, slot) => {
          const item = items[index];
          const { left, top } = slotPosition(slot, slots.length);
          const label = item.subtitle ? `${item.title}, ${item.subtitle}` : item.title;
          return (
            <button
              type="button"
              key={item.key}
              className={`radial-item radial-slot-${slot}${index === selectedIndex ? ' selected' : ''}`}
              style={slotOffset(left, top)}
              aria-label={label}
              title={item.subtitle || item.title}
              onPointerDown={stopPress}
              onMouseDown={keepFocus}
              onPointerEnter={() => onHover(true)}
              onPointerLeave={() => onHover(false)}
              onFocus={() => {
                onHover(true);
                void props.onSelect(index);
              }}
              onBlur={() => onHover(false)}
              onKeyDown={(event) => onTileKey(event, index)}
              onClick={() => activate(index)}
              onContextMenu={(event) => {
                event.preventDefault();
                void props.onSelect(index);
                openMenu(index);
              }}
            >
              <span className="radial-item-face">
                <span className="radial-item-icon">
                  <ItemIcon item={item} />
                </span>
                <strong>{item.title}</strong>
                {/* The space keeps the two lines two words apart in the tile's text, which its name holds. */}
                {item.subtitle ? <> <small>{item.subtitle}</small></> : null}
              </span>
            </button>
          );
        })}
      </div>
      <button
        type="button"
        ref={coreButton}
        className="radial-core"
        // Named by what it shows, so the words on it find it; what it does is its description.
        aria-description={core.label}
        onPointerDown={stopPress}
        onKeyDown={onCoreKey}
        onClick={() => {
          if (category === 'home') void props.onCollapse();
          else if (selected) void props.onActivate(selectedIndex);
          else void props.onBack();
        }}
      >
        <span className="radial-core-rings" aria-hidden="true">
          <i />
          <b />
        </span>
        <img src={logo} alt="Zorvane" />
        <small>{core.small}</small>
        <strong>{core.strong}</strong>
        <em>{core.em}</em>
      </button>
      {count === 0 ? (
        <div className="radial-empty">
          {search !== '' ? <Search aria-hidden="true" /> : <Plus aria-hidden="true" />}
          <span>{emptyText(category, search)}</span>
        </div>
      ) : null}
    </>
  );
}
