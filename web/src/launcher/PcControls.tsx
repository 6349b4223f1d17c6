import { ImagePlus, Lock, Volume2, VolumeX } from 'lucide-react';
import type { PcControlsProps } from './launcherProps';
import { stopPress } from './orbitEvents';

/** Master audio and both background images, over the "system" category's wheel. */
export function PcControlsPanel(props: PcControlsProps) {
  const audio = props.systemAudio;
  const busy = props.wallpaperBusy;
  return (
    <section className="radial-pc-controls" aria-label="Zorvane PC controls" data-controller-group="orbit-tools" onPointerDown={stopPress}>
      <header>
        <strong>QUICK PC CONTROLS</strong>
        <span>REAL WINDOWS MASTER AUDIO</span>
      </header>
      <div className="radial-volume-control">
        <button
          type="button"
          aria-label={audio?.muted ? 'Unmute master volume' : 'Mute master volume'}
          title={audio?.muted ? 'Unmute Windows audio' : 'Mute Windows audio'}
          onClick={() => void props.onMuteChange(!(audio?.muted ?? false))}
        >
          {audio?.muted ? <VolumeX aria-hidden="true" /> : <Volume2 aria-hidden="true" />}
        </button>
        <label>
          <span>
            MASTER VOLUME <strong>{audio ? audio.level : '--'}%</strong>
          </span>
          <input
            type="range"
            min={0}
            max={100}
            step={1}
            value={audio ? audio.level : 0}
            disabled={!audio}
            aria-label="Master volume"
            onChange={(event) => void props.onVolumeChange(Number(event.target.value))}
          />
        </label>
      </div>
      <div className="radial-wallpaper-actions">
        <button type="button" className="radial-wallpaper-control" disabled={busy} onClick={() => void props.onChooseWallpaper('desktop')}>
          <ImagePlus aria-hidden="true" />
          <span>
            <strong>{busy ? 'APPLYING...' : 'DESKTOP IMAGE'}</strong>
            <small>Change wallpaper</small>
          </span>
        </button>
        <button type="button" className="radial-wallpaper-control" disabled={busy} onClick={() => void props.onChooseWallpaper('lockscreen')}>
          <Lock aria-hidden="true" />
          <span>
            <strong>{busy ? 'APPLYING...' : 'LOCK SCREEN IMAGE'}</strong>
            <small>Change lock screen</small>
          </span>
        </button>
      </div>
    </section>
  );
}

/** The two image targets, over the "wallpaper" category's wheel. */
export function WallpaperPanel({ wallpaperBusy: busy, onChooseWallpaper }: Pick<PcControlsProps, 'wallpaperBusy' | 'onChooseWallpaper'>) {
  return (
    <section className="radial-wallpaper-panel" aria-label="Windows background controls" data-controller-group="orbit-tools" onPointerDown={stopPress}>
      <ImagePlus aria-hidden="true" />
      <div>
        <small>WINDOWS PERSONALIZATION</small>
        <strong>Choose your image target</strong>
        <span>Pick a PNG, JPG, JPEG, or BMP for your desktop or lock screen.</span>
      </div>
      <div className="radial-wallpaper-targets">
        <button type="button" disabled={busy} onClick={() => void onChooseWallpaper('desktop')}>
          {busy ? 'APPLYING...' : 'DESKTOP'}
        </button>
        <button type="button" disabled={busy} onClick={() => void onChooseWallpaper('lockscreen')}>
          {busy ? 'APPLYING...' : 'LOCK SCREEN'}
        </button>
      </div>
    </section>
  );
}
