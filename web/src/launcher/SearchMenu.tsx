import { Search, X } from 'lucide-react';
import type { KeyboardEvent } from 'react';
import type { SearchProps } from './launcherProps';
import { stopPress } from './orbitEvents';

export function SearchMenu(props: SearchProps & { onClose: () => void }) {
  const { category, search, count, selectedIndex, onClose } = props;
  const closeSearch = () => {
    void props.onSearch('');
    onClose();
  };
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === 'Escape') {
      event.preventDefault();
      closeSearch();
    } else if (event.key === 'Enter' && count > 0) {
      event.preventDefault();
      void props.onActivate(selectedIndex);
      onClose();
    }
  };
  return (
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
  );
}
