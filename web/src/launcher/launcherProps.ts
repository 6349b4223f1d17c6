// The launcher's properties by the part that reads them, so each part is handed only its own.
import type { RadialLauncherProps } from '../frame/slotProps';

type Part<K extends keyof RadialLauncherProps> = Pick<RadialLauncherProps, K>;

export type TriggerProps = Part<'triggerLocked' | 'hotkey' | 'onExpand' | 'onLock' | 'onTriggerHidden'>;

export type WheelProps = Part<'category' | 'items' | 'selectedIndex' | 'search' | 'onSelect' | 'onActivate' | 'onCollapse' | 'onBack'>;

export type ToolProps = Part<
  | 'category'
  | 'items'
  | 'selectedIndex'
  | 'hotkey'
  | 'triggerHidden'
  | 'triggerLocked'
  | 'onBack'
  | 'onOpenActivity'
  | 'onOpenSystem'
  | 'onSearchStart'
  | 'onPin'
  | 'onOpenTessal'
  | 'onMoveTrigger'
  | 'onLock'
  | 'onTriggerHidden'
  | 'onCollapse'
>;

export type RotateProps = Part<'onRotate'>;

export type PcControlsProps = Part<'systemAudio' | 'wallpaperBusy' | 'onVolumeChange' | 'onMuteChange' | 'onChooseWallpaper'>;

export type ItemMenuProps = Part<'onQuickActions' | 'onPin' | 'onReveal'>;

export type AddMenuProps = Part<'onAdd' | 'onAddWebsite'>;

export type SearchProps = Part<'category' | 'search' | 'selectedIndex' | 'onSearch' | 'onActivate'> & { count: number };

export type StatusProps = Part<'controllerReady' | 'controllerShortcut'>;
