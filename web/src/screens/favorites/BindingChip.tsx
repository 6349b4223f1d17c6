import { Keyboard, X } from 'lucide-react';

/** A card's dedicated shortcut with its clear button, or the note that it has none. */
export function BindingChip({ shortcut, name, onClear }: { shortcut: string | null | undefined; name: string; onClear: () => void }) {
  if (!shortcut) return <span className="no-binding">NO DEDICATED BINDING</span>;
  return (
    <kbd className="binding-chip">
      <Keyboard size={13} />
      {shortcut}
      <button type="button" aria-label={`Clear ${name} shortcut`} onClick={onClear}>
        <X size={12} />
      </button>
    </kbd>
  );
}
