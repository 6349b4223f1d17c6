import { Eye, Keyboard, PinOff, Play, Plus, Radio } from 'lucide-react';
import type { FavoritesScreenProps } from '../../frame/slotProps';
import { lastPathPart } from '../../bridge/paths';
import { BindingChip } from './BindingChip';
import { favoriteName, openWindowOf } from './favoriteCards';

const logo = '/branding/zorvane-logo.png';

export function FavoritesScreen(props: FavoritesScreenProps) {
  const { settings, windows } = props;
  const favorites = settings.favoriteApps;
  const addButton = (
    <button type="button" className="button primary" onClick={() => props.onAdd()}>
      <Plus size={15} />
      Add application
    </button>
  );
  return (
    <section className="screen collection-screen" aria-labelledby="favorites-heading">
      <div className="screen-heading">
        <div>
          <p className="eyebrow">PINNED SIGNALS</p>
          <h1 id="favorites-heading">Favorites</h1>
          <p>Keep priority apps in reach and give any favorite its own global shortcut.</p>
        </div>
        <div className="heading-actions">
          {addButton}
          <span className="count-orb">
            <strong>{favorites.length}</strong> SAVED
          </span>
        </div>
      </div>
      {favorites.length === 0 ? (
        <div className="branded-empty">
          <img src={logo} alt="Halvorn" />
          <p className="eyebrow">NO FAVORITES YET</p>
          <h2>Pin an open app or add an executable.</h2>
          <span>Every pinned application appears in the rotating Pinned ring and can have a dedicated shortcut.</span>
          {addButton}
        </div>
      ) : (
        <div className="favorite-grid">
          {favorites.map((entry) => {
            const window = openWindowOf(entry, windows);
            const name = favoriteName(entry, window);
            const shortcut = Object.hasOwn(settings.favoriteShortcuts, entry) ? settings.favoriteShortcuts[entry] : undefined;
            return (
              <article className="favorite-card" key={entry}>
                <div className="favorite-card-top">
                  <span className="favorite-app-icon">
                    <img src={window?.iconDataUrl || logo} alt="" />
                  </span>
                  <span className={window ? 'online-state online' : 'online-state'}>
                    <i />
                    {window ? 'OPEN' : 'OFFLINE'}
                  </span>
                </div>
                <h2>{name}</h2>
                <p>{window?.title || 'Saved application'}</p>
                <BindingChip shortcut={shortcut} name={name} onClear={() => props.onClearBind(entry)} />
                <div className="card-buttons">
                  {window ? (
                    <button type="button" className="button primary" onClick={() => props.onActivate(window)}>
                      <Radio size={15} />
                      Switch
                    </button>
                  ) : (
                    <button type="button" className="button primary" onClick={() => props.onLaunch(entry)}>
                      <Play size={15} />
                      Launch
                    </button>
                  )}
                  <button type="button" className="button ghost" onClick={() => props.onBind(entry, shortcut ?? '')}>
                    <Keyboard size={15} />
                    Bind
                  </button>
                  <button
                    type="button"
                    className="icon-button"
                    aria-label={`Remove ${name} from favorites`}
                    title="Remove favorite"
                    onClick={() => props.onRemove(entry)}
                  >
                    <PinOff size={17} />
                  </button>
                </div>
              </article>
            );
          })}
        </div>
      )}
      {settings.hiddenApps.length > 0 && (
        <div className="hidden-section">
          <div>
            <p className="eyebrow">HIDDEN FROM TESSAL</p>
            <h2>Visibility controls</h2>
          </div>
          <div className="hidden-list">
            {settings.hiddenApps.map((entry) => (
              <div key={entry}>
                <span>
                  <Eye size={15} />
                  {lastPathPart(entry)}
                </span>
                <button type="button" className="button ghost" onClick={() => props.onUnhide(entry)}>
                  Show again
                </button>
              </div>
            ))}
          </div>
        </div>
      )}
    </section>
  );
}
