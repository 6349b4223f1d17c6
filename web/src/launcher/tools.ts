// The orbit's tool column as a table: which tools a category shows, and what each one says and does.
import {
  AppWindow,
  Eye,
  EyeOff,
  Lock,
  LockOpen,
  Move,
  PanelTopOpen,
  Plus,
  RotateCcw,
  Search,
  Star,
  Volume2,
  X,
  type LucideIcon,
} from 'lucide-react';
import type { ToolProps } from './launcherProps';

export interface Tool {
  id: string;
  label: string;
  description: string;
  tooltip: string;
  glyph: LucideIcon;
  onClick: () => void;
  active?: boolean;
  ariaLabel?: string;
}

/** What the tools do that stays inside the launcher. */
export interface ToolLocalActions {
  openSearch: (open: boolean) => void;
  toggleAddMenu: () => void;
}

export function orbitTools(props: ToolProps, local: ToolLocalActions): Tool[] {
  const { category, triggerHidden, triggerLocked, hotkey } = props;
  const inApps = category === 'apps';
  const selected = props.items[props.selectedIndex];
  const tools: (Tool | false)[] = [
    category !== 'home' && {
      id: 'back',
      label: 'ALL CATEGORIES',
      description: 'Return to the main activity categories',
      tooltip: 'Back to all categories',
      glyph: RotateCcw,
      onClick: () => void props.onBack(),
    },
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
        if (inApps) return local.openSearch(true);
        void props.onSearchStart();
        local.openSearch(false);
      },
    },
    selected?.path
      ? {
          id: 'pin',
          label: 'PIN FAVORITE',
          description: 'Keep the selected item in Favorites',
          tooltip: 'Pin selected item to Favorites',
          glyph: Star,
          onClick: () => void props.onPin(selected),
        }
      : false,
    {
      id: 'add',
      label: 'ADD SHORTCUT',
      description: 'Add an app, website, file, or folder',
      tooltip: 'Add app, website, file, or folder',
      glyph: Plus,
      onClick: local.toggleAddMenu,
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
  return tools.filter((tool): tool is Tool => tool !== false);
}
