import {
  AppWindow,
  Earth,
  FileText,
  Folder,
  Gamepad2,
  Grid3x3,
  ImagePlus,
  Layers,
  Lock,
  Music2,
  Plus,
  Settings,
  Sparkles,
  Star,
  type LucideIcon,
} from 'lucide-react';
import type { LauncherItem } from '../app/launcherItems';

/** The glyph of an item without an image: the first rule that matches wins. */
export function itemGlyph(item: LauncherItem): LucideIcon {
  const { key, kind, action, path } = item;
  if (path?.startsWith('http://') || path?.startsWith('https://')) return Earth;
  if (key === 'quick:fortnite') return Gamepad2;
  if (key === 'category:windows' || kind === 'window') return AppWindow;
  if (key === 'category:games') return Gamepad2;
  if (key === 'category:media') return Music2;
  if (key === 'category:web') return Earth;
  if (key === 'category:system' || key.startsWith('system:')) return Settings;
  if (key === 'category:wallpaper' || action === 'wallpaper') return ImagePlus;
  if (action === 'lockscreen') return Lock;
  if (key === 'category:apps' || kind === 'application') return Grid3x3;
  if (key === 'category:favorites') return Star;
  if (key === 'category:files' || kind === 'file') return FileText;
  if (key === 'category:folders' || kind === 'folder') return Folder;
  if (key === 'category:workspaces' || kind === 'workspace') return Layers;
  if (action === 'add') return Plus;
  if (action === 'settings') return Settings;
  return Sparkles;
}

export function ItemIcon({ item }: { item: LauncherItem }) {
  if (item.iconDataUrl) return <img className="item-icon-image" src={item.iconDataUrl} alt="" />;
  const Glyph = itemGlyph(item);
  return <Glyph className="item-icon-glyph" aria-hidden="true" />;
}
