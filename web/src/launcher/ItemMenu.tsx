import { AppWindow, Folder, PanelTopOpen, Star, X } from 'lucide-react';
import type { LauncherItem } from '../app/launcherItems';
import type { ItemMenuProps } from './launcherProps';
import { menuKeys, useMenuFocus } from './menuFocus';
import { stopPress } from './orbitEvents';
import { canReveal } from './wheelGeometry';

interface Props extends ItemMenuProps {
  item: LauncherItem;
  index: number;
  activate: (index: number) => void;
  onClose: () => void;
  /** Where the focus goes when the menu closes and the control that opened it is gone. */
  back: () => HTMLElement | null | undefined;
}

/** The options of one wheel item, opened by its context menu. */
export function ItemMenu({ item, index, activate, onClose, back, ...props }: Props) {
  const holdFocus = useMenuFocus(back);
  return (
    <div
      className="radial-context-menu"
      role="menu"
      aria-label={`${item.title} options`}
      data-controller-group="orbit-tools"
      onPointerDown={stopPress}
      ref={holdFocus}
      onKeyDown={menuKeys(onClose)}
    >
      <strong>ITEM OPTIONS</strong>
      <small>{item.title}</small>
      <button
        type="button"
        role="menuitem"
        onClick={() => {
          onClose();
          activate(index);
        }}
      >
        <AppWindow aria-hidden="true" />
        {item.hwnd ? 'Switch to window' : item.category ? 'Open category' : 'Open'}
      </button>
      {item.hwnd ? (
        <button
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            void props.onQuickActions(index);
          }}
        >
          <PanelTopOpen aria-hidden="true" />
          Quick Actions
        </button>
      ) : null}
      {item.path ? (
        <button type="button" role="menuitem" onClick={() => void props.onPin(item)}>
          <Star aria-hidden="true" />
          Pin to Favorites
        </button>
      ) : null}
      {canReveal(item.path) ? (
        <button
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            void props.onReveal(item);
          }}
        >
          <Folder aria-hidden="true" />
          Show in File Explorer
        </button>
      ) : null}
      <button type="button" role="menuitem" className="context-close" onClick={onClose}>
        <X aria-hidden="true" />
        Close menu
      </button>
    </div>
  );
}
