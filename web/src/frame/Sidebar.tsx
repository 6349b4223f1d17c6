import { Boxes, Heart, Keyboard, LayoutGrid, Settings, type LucideIcon } from 'lucide-react';
import type { View } from '../app/types';
import { hotkeyCaption } from './frameText';

const logo = '/branding/zorvane-logo.png';

export const sidebarEntries: readonly { view: View; label: string; Icon: LucideIcon }[] = [
  { view: 'tessal', label: 'Tessal', Icon: LayoutGrid },
  { view: 'favorites', label: 'Favorites', Icon: Heart },
  { view: 'workspaces', label: 'Workspaces', Icon: Boxes },
  { view: 'settings', label: 'Settings', Icon: Settings },
];

export interface SidebarProps {
  view: string;
  hotkey: string;
  onShowView: (view: View) => void;
}

export function Sidebar({ view, hotkey, onShowView }: SidebarProps) {
  return (
    <aside className="sidebar" aria-label="Main navigation">
      <div className="brand-orbit">
        <img src={logo} alt="Zorvane" />
        <i />
        <b />
      </div>
      <nav data-controller-group="main-navigation">
        {sidebarEntries.map(({ view: id, label, Icon }) => (
          <button
            key={id}
            type="button"
            className={id === view ? 'active' : undefined}
            aria-label={label}
            title={label}
            onClick={() => onShowView(id)}
          >
            <Icon />
            <span>{label}</span>
          </button>
        ))}
      </nav>
      <div className="sidebar-hotkey">
        <Keyboard size={15} />
        <span>OPEN ORBIT</span>
        <kbd>{hotkeyCaption(hotkey)}</kbd>
      </div>
    </aside>
  );
}
