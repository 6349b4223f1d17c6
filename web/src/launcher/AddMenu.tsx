import { Earth, FileText, Folder, Grid3x3, X } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { normaliseWebsite } from '../app/launcherActions';
import type { AddMenuProps } from './launcherProps';
import { menuKeys, useMenuFocus } from './menuFocus';
import { stopPress } from './orbitEvents';

interface MenuProps extends Pick<AddMenuProps, 'onAdd'> {
  onClose: () => void;
  onWebsite: () => void;
  /** Where the focus goes when the menu closes and the control that opened it is gone. */
  back: () => HTMLElement | null | undefined;
}

/** What a new quick-access entry may be. */
export function AddMenu({ onAdd, onClose, onWebsite, back }: MenuProps) {
  const holdFocus = useMenuFocus(back);
  const entries = [
    ['Application', Grid3x3, () => void onAdd('application')],
    ['Website', Earth, onWebsite],
    ['File', FileText, () => void onAdd('file')],
    ['Folder', Folder, () => void onAdd('folder')],
  ] as const;
  return (
    <div
      className="radial-add-menu"
      role="menu"
      aria-label="Add quick access"
      onPointerDown={stopPress}
      ref={holdFocus}
      onKeyDown={menuKeys(onClose)}
    >
      <strong>ADD QUICK ACCESS</strong>
      {entries.map(([label, Glyph, run]) => (
        <button
          type="button"
          role="menuitem"
          key={label}
          onClick={() => {
            onClose();
            run();
          }}
        >
          <Glyph aria-hidden="true" />
          {label}
        </button>
      ))}
      <button type="button" role="menuitem" className="add-close" onClick={onClose}>
        <X aria-hidden="true" />
        Close
      </button>
    </div>
  );
}

interface FormProps extends Pick<AddMenuProps, 'onAddWebsite'> {
  onClose: () => void;
  /** Where the focus goes when the form closes and the control that opened the add menu is gone. */
  back: () => HTMLElement | null | undefined;
}

const usable = (address: string) => {
  try {
    normaliseWebsite(address);
    return true;
  } catch {
    return false;
  }
};

/**
 * The address of a website to add; it opens empty each time. An address the launcher refuses (the
 * App says why in a toast) stays in the field with the focus, so a typing slip costs one correction.
 */
export function WebsiteForm({ onAddWebsite, onClose, back }: FormProps) {
  const [text, setText] = useState('');
  const holdFocus = useMenuFocus(back);
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const address = text.trim();
    if (address === '') return;
    void onAddWebsite(address);
    if (usable(address)) onClose();
    else event.currentTarget.querySelector('input')?.focus();
  };
  return (
    <form ref={holdFocus} className="radial-website-menu" onSubmit={submit} onPointerDown={stopPress} onKeyDown={menuKeys(onClose, false)}>
      <Earth aria-hidden="true" />
      <div>
        <strong>ADD WEBSITE</strong>
        <input
          type="text"
          value={text}
          placeholder="example.com or any website"
          aria-label="Website address"
          onChange={(event) => setText(event.target.value)}
        />
      </div>
      <button type="submit">ADD</button>
      <button type="button" aria-label="Close website shortcut" onClick={onClose}>
        <X aria-hidden="true" />
      </button>
    </form>
  );
}
