import {
  AppWindow,
  ChevronLeft,
  ChevronRight,
  Earth,
  Eye,
  EyeOff,
  FileText,
  Folder,
  Gamepad2,
  Grid3x3,
  ImagePlus,
  Lock,
  LockOpen,
  Move,
  PanelTopOpen,
  Plus,
  RotateCcw,
  Search,
  Star,
  Volume2,
  VolumeX,
  X,
  type LucideIcon,
} from 'lucide-react';
import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type FormEvent,
  type KeyboardEvent,
  type PointerEvent,
  type SyntheticEvent,
} from 'react';
import type { LauncherItem } from '../app/launcherItems';
import type { RadialLauncherProps } from '../frame/slotProps';
import { ItemIcon } from './ItemIcon';
import { canReveal, dragStep, slotPosition, visibleSlots, wheelStep } from './wheelGeometry';

const logo = '/branding/zorvane-logo.png';
export const rotationTickMs = 100;
export const rotationStepDegrees = 0.7;

/** Presses on controls never start a wheel drag. */
const stopPress = (event: SyntheticEvent) => event.stopPropagation();
// A press leaves the focus where it is: a tile that took the focus would be selected and move to the
// first slot, so the release would land where the tile no longer stands and the click be lost.
const keepFocus = (event: SyntheticEvent) => event.preventDefault();

interface ToolHint {
  label: string;
  description: string;
}

interface Tool {
  id: string;
  label: string;
  description: string;
  tooltip: string;
  glyph: LucideIcon;
  onClick: () => void;
  active?: boolean;
  ariaLabel?: string;
}

function CompactTrigger(props: RadialLauncherProps) {
  const { triggerLocked, hotkey } = props;
  return (
    <div className={`zorvane-trigger ${triggerLocked ? 'is-locked' : 'is-free'}`}>
      <div
        className="trigger-drag-ring"
        aria-hidden="true"
        title={triggerLocked ? 'Trigger position locked' : 'Drag the bright top grip to move the Zorvane trigger'}
      >
        <i />
        <b />
      </div>
      {triggerLocked ? null : (
        <span className="trigger-drag-handle" title="Drag to move Zorvane" data-zorvane-drag-region="" aria-hidden="true" />
      )}
      <button
        type="button"
        className="trigger-core"
        aria-label="Open Zorvane radial launcher"
        title={`Open launcher · ${hotkey}`}
        onClick={() => void props.onExpand()}
      >
        <img src={logo} alt="Zorvane" />
        <span className="trigger-caption">OPEN</span>
      </button>
      <button
        type="button"
        className="trigger-lock"
        aria-label={triggerLocked ? 'Unlock trigger position' : 'Lock trigger position'}
        title={triggerLocked ? 'Unlock position' : 'Lock position'}
        onClick={() => void props.onLock(!triggerLocked)}
      >
        {triggerLocked ? <Lock aria-hidden="true" /> : <LockOpen aria-hidden="true" />}
      </button>
      <button
        type="button"
        className="trigger-hide"
        aria-label="Hide Zorvane trigger"
        title={`Hide trigger · reopen with ${hotkey}`}
        onClick={() => void props.onTriggerHidden(true)}
      >
        <EyeOff aria-hidden="true" />
      </button>
      <span className="trigger-status" aria-hidden="true" />
    </div>
  );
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

export function RadialLauncher(props: RadialLauncherProps) {
  const { mode, category, items, selectedIndex, search, triggerHidden, triggerLocked, hotkey } = props;
  const [addMenuOpen, setAddMenuOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [websiteOpen, setWebsiteOpen] = useState(false);
  const [websiteText, setWebsiteText] = useState('');
  const [hovered, setHovered] = useState(false);
  const [rotation, setRotation] = useState(0);
  const [menuIndex, setMenuIndex] = useState<number | null>(null);
  const [toolHint, setToolHint] = useState<ToolHint | null>(null);
  const dragAnchor = useRef<{ x: number; y: number } | null>(null);
  const toolColumn = useRef<HTMLDivElement | null>(null);
  const itemLayer = useRef<HTMLDivElement | null>(null);
  const coreButton = useRef<HTMLButtonElement | null>(null);
  const focusSelectedTile = useRef(false);
  const addMenu = useRef<HTMLDivElement | null>(null);
  const itemMenu = useRef<HTMLDivElement | null>(null);

  // The App asks for the add menu when the "add" entry is activated other than by a click.
  const seenAddRequests = useRef(props.addMenuRequests);
  useEffect(() => {
    if (props.addMenuRequests === seenAddRequests.current) return;
    seenAddRequests.current = props.addMenuRequests;
    setAddMenuOpen(true);
  }, [props.addMenuRequests]);

  // A new category starts unturned, with no item menu.
  const seenCategory = useRef(category);
  useEffect(() => {
    if (category === seenCategory.current) return;
    seenCategory.current = category;
    setMenuIndex(null);
    setRotation(0);
    setHovered(false);
  }, [category]);

  const orbiting = mode === 'orbit' && props.autoRotate && !hovered && !searchOpen && !addMenuOpen && !websiteOpen;
  const count = items.length;
  useEffect(() => {
    if (!orbiting || count === 0) return;
    const timer = window.setInterval(() => setRotation((value) => (value + rotationStepDegrees) % 360), rotationTickMs);
    return () => window.clearInterval(timer);
  }, [orbiting, count]);

  const slots = useMemo(() => visibleSlots(items.length, selectedIndex), [items, selectedIndex]);

  // A drag whose release never arrives (the window lost the focus meanwhile) ends here, so a plain
  // pointer move afterwards cannot turn the wheel.
  useEffect(() => {
    const endDrag = () => {
      dragAnchor.current = null;
    };
    window.addEventListener('blur', endDrag);
    return () => window.removeEventListener('blur', endDrag);
  }, []);

  // An opened menu takes the focus, so the keyboard is in it at once.
  useEffect(() => {
    if (addMenuOpen) addMenu.current?.querySelector<HTMLElement>('button')?.focus();
  }, [addMenuOpen]);
  useEffect(() => {
    if (menuIndex !== null) itemMenu.current?.querySelector<HTMLElement>('button')?.focus();
  }, [menuIndex]);

  useEffect(() => {
    if (!focusSelectedTile.current) return;
    focusSelectedTile.current = false;
    itemLayer.current?.querySelector<HTMLElement>('.radial-item.selected')?.focus();
  }, [selectedIndex, items]);

  if (mode === 'compact') return <CompactTrigger {...props} />;

  const selected = items[selectedIndex];
  const menuItem = menuIndex !== null ? items[menuIndex] : undefined;
  const core = coreTexts(category, items, selectedIndex);
  const inApps = category === 'apps';

  const onWheel = (event: React.WheelEvent) => {
    const step = wheelStep(event.deltaY);
    if (step !== null) void props.onRotate(step);
  };
  const onPointerDown = (event: PointerEvent<HTMLElement>) => {
    setMenuIndex(null);
    dragAnchor.current = { x: event.clientX, y: event.clientY };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    const anchor = dragAnchor.current;
    if (!anchor) return;
    const step = dragStep(event.clientX - anchor.x, event.clientY - anchor.y);
    if (step === null) return;
    dragAnchor.current = { x: event.clientX, y: event.clientY };
    void props.onRotate(step);
  };
  const endDrag = () => {
    dragAnchor.current = null;
  };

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
  // Escape closes the open menu or form itself, and goes no further; the focus returns to `back`.
  const closeOnEscape = (close: () => void, back: () => HTMLElement | null | undefined) => (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
    back()?.focus();
  };
  const addTool = () => toolColumn.current?.querySelector<HTMLElement>('[data-label="ADD SHORTCUT"]');
  const selectedTile = () => itemLayer.current?.querySelector<HTMLElement>('.radial-item.selected');

  const activate = (index: number) => {
    if (items[index]?.action === 'add') setAddMenuOpen(true);
    else void props.onActivate(index);
  };

  const hintFrom = (target: EventTarget | null) => {
    const button = (target as HTMLElement | null)?.closest?.('.radial-tool-labeled');
    if (!button) return;
    setToolHint({
      label: button.getAttribute('data-label') || button.getAttribute('aria-label') || 'Quick action',
      description: button.getAttribute('data-description') || button.getAttribute('title') || 'Open this Zorvane quick action.',
    });
  };
  const onColumnBlur = (event: FocusEvent) => {
    if (!toolColumn.current?.contains(event.relatedTarget as Node | null)) setToolHint(null);
  };

  const tools: Tool[] = [
    ...(category !== 'home'
      ? [
          {
            id: 'back',
            label: 'ALL CATEGORIES',
            description: 'Return to the main activity categories',
            tooltip: 'Back to all categories',
            glyph: RotateCcw,
            onClick: () => void props.onBack(),
          },
        ]
      : []),
    {
      id: 'windows',
      label: 'OPEN APPS',
      description: 'Switch to running or minimized windows',
      tooltip: 'Open running and minimized apps',
      glyph: AppWindow,
      active: category === 'windows',
      onClick: () => void props.onOpenActivity(),
    },
    {
      id: 'system',
      label: 'PC CONTROLS',
      description: 'Volume, wallpaper, lock screen, and Windows tools',
      tooltip: 'Open volume and PC controls',
      glyph: Volume2,
      active: category === 'system',
      onClick: () => void props.onOpenSystem(),
    },
    {
      id: 'search',
      label: inApps ? 'SEARCH (OPTIONAL)' : 'ALL APPS',
      description: inApps ? 'Filter the installed-app wheel by name' : 'Browse the complete installed-app catalog',
      tooltip: inApps ? 'Optionally search installed apps' : 'Open all installed apps',
      glyph: Search,
      onClick: () => {
        if (inApps) return setSearchOpen(true);
        void props.onSearchStart();
        setSearchOpen(false);
      },
    },
    ...(selected?.path
      ? [
          {
            id: 'pin',
            label: 'PIN FAVORITE',
            description: 'Keep the selected item in Favorites',
            tooltip: 'Pin selected item to Favorites',
            glyph: Star,
            onClick: () => void props.onPin(selected),
          },
        ]
      : []),
    {
      id: 'add',
      label: 'ADD SHORTCUT',
      description: 'Add an app, website, file, or folder',
      tooltip: 'Add app, website, file, or folder',
      glyph: Plus,
      onClick: () => setAddMenuOpen((open) => !open),
    },
    {
      id: 'tessal',
      label: 'ADVANCED VIEW',
      description: 'Compare previews and manage several windows',
      tooltip: 'Advanced Window Manager — live previews, Favorites, Workspaces, and Settings',
      glyph: PanelTopOpen,
      ariaLabel: 'Open advanced window manager',
      onClick: () => void props.onOpenTessal(),
    },
    {
      id: 'move',
      label: 'MOVE LOGO',
      description: 'Collapse to the logo, unlock it, and move it to a new desktop position',
      tooltip: 'Collapse and drag the Zorvane logo',
      glyph: Move,
      onClick: () => void props.onMoveTrigger(),
    },
    {
      id: 'lock',
      label: triggerLocked ? 'UNLOCK LOGO' : 'LOCK LOGO',
      description: triggerLocked ? 'Allow the compact Zorvane logo to be moved' : 'Keep the compact Zorvane logo in its current position',
      tooltip: triggerLocked ? 'Unlock compact trigger' : 'Lock compact trigger',
      glyph: triggerLocked ? Lock : LockOpen,
      onClick: () => void props.onLock(!triggerLocked),
    },
    {
      id: 'hide',
      label: triggerHidden ? 'SHOW LOGO' : 'HIDE LOGO',
      description: triggerHidden
        ? 'Show the movable desktop logo after Zorvane collapses'
        : `Use ${hotkey} or your controller chord without a desktop logo`,
      tooltip: triggerHidden ? 'Show desktop trigger when the launcher collapses' : `Hide trigger · ${hotkey} will still open it`,
      glyph: triggerHidden ? Eye : EyeOff,
      onClick: () => void props.onTriggerHidden(!triggerHidden),
    },
    {
      id: 'collapse',
      label: 'COLLAPSE',
      description: 'Return Zorvane to the small movable logo',
      tooltip: 'Collapse to Zorvane trigger',
      glyph: X,
      onClick: () => void props.onCollapse(),
    },
  ];

  const closeSearch = () => {
    void props.onSearch('');
    setSearchOpen(false);
  };
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === 'Escape') {
      event.preventDefault();
      closeSearch();
    } else if (event.key === 'Enter' && count > 0) {
      event.preventDefault();
      void props.onActivate(selectedIndex);
      setSearchOpen(false);
    }
  };
  const closeWebsite = () => {
    setWebsiteText('');
    setWebsiteOpen(false);
  };
  const submitWebsite = (event: FormEvent) => {
    event.preventDefault();
    const text = websiteText.trim();
    if (text === '') return;
    void props.onAddWebsite(text);
    setWebsiteText('');
    setWebsiteOpen(false);
  };
  const audio = props.systemAudio;
  const busy = props.wallpaperBusy;

  return (
    <div className="radial-canvas">
      <section
        className="radial-launcher"
        aria-label="Zorvane radial launcher"
        onWheel={onWheel}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={endDrag}
        // A menu press never sends its release to the page.
        onContextMenu={endDrag}
      >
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
        <div ref={itemLayer} className={`radial-item-layer ${orbiting ? 'is-orbiting' : 'is-paused'}`}>
          {slots.map((index, slot) => {
            const item = items[index];
            const { left, top } = slotPosition(slot, slots.length, rotation);
            const label = item.subtitle ? `${item.title}, ${item.subtitle}` : item.title;
            return (
              <button
                type="button"
                key={item.key}
                className={`radial-item radial-slot-${slot}${index === selectedIndex ? ' selected' : ''}`}
                style={{ left: `${left}%`, top: `${top}%` }}
                aria-label={label}
                title={item.subtitle || item.title}
                onPointerDown={stopPress}
                onMouseDown={keepFocus}
                onPointerEnter={() => setHovered(true)}
                onPointerLeave={() => setHovered(false)}
                onFocus={() => {
                  setHovered(true);
                  void props.onSelect(index);
                }}
                onBlur={() => setHovered(false)}
                onKeyDown={(event) => onTileKey(event, index)}
                onClick={() => activate(index)}
                onContextMenu={(event) => {
                  event.preventDefault();
                  void props.onSelect(index);
                  setMenuIndex(index);
                }}
              >
                <span className="radial-item-face">
                  <span className="radial-item-icon">
                    <ItemIcon item={item} />
                  </span>
                  <strong>{item.title}</strong>
                  {item.subtitle ? <small>{item.subtitle}</small> : null}
                </span>
              </button>
            );
          })}
        </div>
        <button
          type="button"
          ref={coreButton}
          className="radial-core"
          aria-label={core.label}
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

      <div
        className="radial-tools"
        ref={toolColumn}
        data-controller-group="orbit-tools"
        onPointerDown={stopPress}
        onPointerOver={(event) => hintFrom(event.target)}
        onPointerLeave={() => setToolHint(null)}
        onFocus={(event) => hintFrom(event.target)}
        onBlur={onColumnBlur}
      >
        {tools.map((tool) => (
          <button
            type="button"
            key={tool.id}
            className={`radial-tool radial-tool-labeled${tool.active ? ' active' : ''}`}
            data-label={tool.label}
            data-description={tool.description}
            title={tool.tooltip}
            aria-label={tool.ariaLabel ?? tool.label}
            onClick={tool.onClick}
          >
            <tool.glyph aria-hidden="true" />
          </button>
        ))}
      </div>

      <div className="radial-steppers" onPointerDown={stopPress}>
        <button type="button" aria-label="Rotate counter-clockwise" onClick={() => void props.onRotate(-1)}>
          <ChevronLeft aria-hidden="true" />
        </button>
        <span>ROTATE</span>
        <button type="button" aria-label="Rotate clockwise" onClick={() => void props.onRotate(1)}>
          <ChevronRight aria-hidden="true" />
        </button>
      </div>

      {category === 'system' ? (
        <section className="radial-pc-controls" aria-label="Zorvane PC controls" data-controller-group="orbit-tools" onPointerDown={stopPress}>
          <header>
            <strong>QUICK PC CONTROLS</strong>
            <span>REAL WINDOWS MASTER AUDIO</span>
          </header>
          <div className="radial-volume-control">
          <button
            type="button"
            aria-label={audio?.muted ? 'Unmute master volume' : 'Mute master volume'}
            title={audio?.muted ? 'Unmute Windows audio' : 'Mute Windows audio'}
            onClick={() => void props.onMuteChange(!(audio?.muted ?? false))}
          >
            {audio?.muted ? <VolumeX aria-hidden="true" /> : <Volume2 aria-hidden="true" />}
          </button>
          <label>
            <span>
              MASTER VOLUME <strong>{audio ? audio.level : '--'}%</strong>
            </span>
            <input
              type="range"
              min={0}
              max={100}
              step={1}
              value={audio ? audio.level : 0}
              disabled={!audio}
              aria-label="Master volume"
              onChange={(event) => void props.onVolumeChange(Number(event.target.value))}
            />
          </label>
          </div>
          <div className="radial-wallpaper-actions">
            <button type="button" className="radial-wallpaper-control" disabled={busy} onClick={() => void props.onChooseWallpaper('desktop')}>
              <ImagePlus aria-hidden="true" />
              <span>
                <strong>{busy ? 'APPLYING...' : 'DESKTOP IMAGE'}</strong>
                <small>Change wallpaper</small>
              </span>
            </button>
            <button type="button" className="radial-wallpaper-control" disabled={busy} onClick={() => void props.onChooseWallpaper('lockscreen')}>
              <Lock aria-hidden="true" />
              <span>
                <strong>{busy ? 'APPLYING...' : 'LOCK SCREEN IMAGE'}</strong>
                <small>Change lock screen</small>
              </span>
            </button>
          </div>
        </section>
      ) : null}

      {category === 'wallpaper' ? (
        <section
          className="radial-wallpaper-panel"
          aria-label="Windows background controls"
          data-controller-group="orbit-tools"
          onPointerDown={stopPress}
        >
          <ImagePlus aria-hidden="true" />
          <div>
            <small>WINDOWS PERSONALIZATION</small>
            <strong>Choose your image target</strong>
            <span>Pick a PNG, JPG, JPEG, or BMP for your desktop or lock screen.</span>
          </div>
          <div className="radial-wallpaper-targets">
            <button type="button" disabled={busy} onClick={() => void props.onChooseWallpaper('desktop')}>
              {busy ? 'APPLYING...' : 'DESKTOP'}
            </button>
            <button type="button" disabled={busy} onClick={() => void props.onChooseWallpaper('lockscreen')}>
              {busy ? 'APPLYING...' : 'LOCK SCREEN'}
            </button>
          </div>
        </section>
      ) : null}

      {menuItem && menuIndex !== null ? (
        <div
          className="radial-context-menu"
          role="menu"
          aria-label={`${menuItem.title} options`}
          data-controller-group="orbit-tools"
          onPointerDown={stopPress}
          ref={itemMenu}
          onKeyDown={closeOnEscape(() => setMenuIndex(null), selectedTile)}
        >
          <strong>ITEM OPTIONS</strong>
          <small>{menuItem.title}</small>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setMenuIndex(null);
              activate(menuIndex);
            }}
          >
            <AppWindow aria-hidden="true" />
            {menuItem.hwnd ? 'Switch to window' : menuItem.category ? 'Open category' : 'Open'}
          </button>
          {menuItem.hwnd ? (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setMenuIndex(null);
                void props.onQuickActions(menuIndex);
              }}
            >
              <PanelTopOpen aria-hidden="true" />
              Quick Actions
            </button>
          ) : null}
          {menuItem.path ? (
            <button type="button" role="menuitem" onClick={() => void props.onPin(menuItem)}>
              <Star aria-hidden="true" />
              Pin to Favorites
            </button>
          ) : null}
          {canReveal(menuItem.path) ? (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setMenuIndex(null);
                void props.onReveal(menuItem);
              }}
            >
              <Folder aria-hidden="true" />
              Show in File Explorer
            </button>
          ) : null}
          <button type="button" role="menuitem" className="context-close" onClick={() => setMenuIndex(null)}>
            <X aria-hidden="true" />
            Close menu
          </button>
        </div>
      ) : null}

      {addMenuOpen ? (
        <div
          className="radial-add-menu"
          role="menu"
          aria-label="Add quick access"
          onPointerDown={stopPress}
          ref={addMenu}
          onKeyDown={closeOnEscape(() => setAddMenuOpen(false), addTool)}
        >
          <strong>ADD QUICK ACCESS</strong>
          {(
            [
              ['Application', Grid3x3, () => void props.onAdd('application')],
              ['Website', Earth, () => setWebsiteOpen(true)],
              ['File', FileText, () => void props.onAdd('file')],
              ['Folder', Folder, () => void props.onAdd('folder')],
            ] as const
          ).map(([label, Glyph, run]) => (
            <button
              type="button"
              role="menuitem"
              key={label}
              onClick={() => {
                setAddMenuOpen(false);
                run();
              }}
            >
              <Glyph aria-hidden="true" />
              {label}
            </button>
          ))}
          <button type="button" role="menuitem" className="add-close" onClick={() => setAddMenuOpen(false)}>
            <X aria-hidden="true" />
            Close
          </button>
        </div>
      ) : null}

      {websiteOpen ? (
        <form
          className="radial-website-menu"
          onSubmit={submitWebsite}
          onPointerDown={stopPress}
          onKeyDown={closeOnEscape(closeWebsite, addTool)}
        >
          <Earth aria-hidden="true" />
          <div>
          <strong>ADD WEBSITE</strong>
          <input
            autoFocus
            type="text"
            value={websiteText}
            placeholder="example.com or any website"
            aria-label="Website address"
            onKeyDown={(event) => {
              if (event.key === 'Escape') return;
              event.stopPropagation();
            }}
            onChange={(event) => setWebsiteText(event.target.value)}
          />
          </div>
          <button type="submit">ADD</button>
          <button
            type="button"
            aria-label="Close website shortcut"
            onClick={closeWebsite}
          >
            <X aria-hidden="true" />
          </button>
        </form>
      ) : null}

      {searchOpen ? (
        <div className="radial-search-menu" onPointerDown={stopPress}>
          <Search aria-hidden="true" />
          <input
            autoFocus
            type="search"
            value={search}
            placeholder={category === 'windows' ? 'Search active windows…' : 'Search installed apps…'}
            aria-label="Search Zorvane quick access"
            onKeyDown={onSearchKey}
            onChange={(event) => void props.onSearch(event.target.value)}
          />
          <button type="button" aria-label="Close search" onClick={closeSearch}>
            <X aria-hidden="true" />
          </button>
        </div>
      ) : null}

      <div className="radial-status-strip">
        <span>
          <kbd>← →</kbd> ROTATE
        </span>
        <span>
          <kbd>ENTER</kbd> OPEN
        </span>
        <span>
          <kbd>ESC</kbd> BACK
        </span>
        {props.controllerReady ? (
          <span className="radial-controller">
            <Gamepad2 aria-hidden="true" />
            {props.controllerShortcut}
            {' · A SELECT · B COLLAPSE'}
          </span>
        ) : null}
      </div>
      </section>
      {toolHint ? (
        <aside className="radial-tool-hint" aria-live="polite">
          <strong>{toolHint.label}</strong>
          <span>{toolHint.description}</span>
        </aside>
      ) : null}
    </div>
  );
}
