import { Earth, FileText, Folder, Grid3x3, X } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import type { AddMenuProps } from './launcherProps';
import { closeOnEscape, stopPress } from './orbitEvents';

interface MenuProps extends Pick<AddMenuProps, 'onAdd'> {
  onClose: () => void;
  onWebsite: () => void;
  /** Where the focus goes when Escape closes the menu. */
  back: () => HTMLElement | null | undefined;
}

/** What a new quick-access entry may be. */
export function AddMenu({ onAdd, onClose, onWebsite, back }: MenuProps) {
  const menu = useRef<HTMLDivElement | null>(null);
  // An opened menu takes the focus, so the keyboard is in it at once.
  useEffect(() => {
    menu.current?.querySelector<HTMLElement>('button')?.focus();
  }, []);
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
      ref={menu}
      onKeyDown={closeOnEscape(onClose, back)}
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
  back: () => HTMLElement | null | undefined;
}

/** The address of a website to add; it opens empty each time. */
export function WebsiteForm({ onAddWebsite, onClose, back }: FormProps) {
  const [text, setText] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const address = text.trim();
    if (address === '') return;
    void onAddWebsite(address);
    onClose();
  };
  return (
    <form className="radial-website-menu" onSubmit={submit} onPointerDown={stopPress} onKeyDown={closeOnEscape(onClose, back)}>
      <Earth aria-hidden="true" />
      <div>
        <strong>ADD WEBSITE</strong>
        <input
          autoFocus
          type="text"
          value={text}
          placeholder="example.com or any website"
          aria-label="Website address"
          onKeyDown={(event) => {
            if (event.key === 'Escape') return;
            event.stopPropagation();
          }}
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
