import { useEffect, useState } from 'react';
import { slotPosition } from '../launcher/wheelGeometry';

const logo = '/branding/zorvane-logo.png';
const warmupSlots = [0, 1, 2, 3, 4, 5, 6, 7].map((slot) => ({ slot, ...slotPosition(slot, 8) }));

/** How long the parked window keeps the warm-up scene. */
export const paintWarmupMs = 2500;

/**
 * Whether the window should paint the warm-up scene: once the shell has parked it before its
 * first show, for `paintWarmupMs` or until it is shown. A window shown first has paid for its
 * first frame already and never warms up.
 */
export function usePaintWarmup(parked: boolean, parkedByShell: boolean): boolean {
  const [done, setDone] = useState(false);
  const warming = parked && parkedByShell && !done;
  useEffect(() => {
    if (!parked) setDone(true);
  }, [parked]);
  useEffect(() => {
    if (!warming) return;
    const timer = window.setTimeout(() => setDone(true), paintWarmupMs);
    return () => window.clearTimeout(timer);
  }, [warming]);
  return warming;
}
/**
 * The launcher's layers, shadows, filters, fonts and images, drawn once in the parked window, off
 * every screen. A web view without a GPU paints and composites the first frame of such effects
 * slowly (the software rasteriser compiles a pipeline for each new one), so this frame is paid
 * while nobody waits instead of on the first open.
 */
export function PaintWarmup() {
  return (
    <div className="paint-warmup" aria-hidden="true">
      <div className="orbital-root">
        <div className="radial-canvas">
          <section className="radial-launcher">
            <div className="radial-outer-glow">
              <span className="radial-halo radial-halo-green" />
              <span className="radial-halo radial-halo-purple" />
              <i />
              <b />
            </div>
            <div className="radial-segment-grid" />
            <div className="radial-crest">
              <strong>Zorvane</strong>
              <span>QUICK ACCESS</span>
            </div>
            <div className="radial-item-layer">
              {warmupSlots.map(({ slot, left, top }) => (
                <span
                  key={slot}
                  className={`radial-item radial-slot-${slot}${slot === 0 ? ' selected' : ''}`}
                  style={{ left: `${left}%`, top: `${top}%` }}
                >
                  <span className="radial-item-face">
                    <span className="radial-item-icon">
                      <img className="item-icon-image" src={logo} alt="" />
                    </span>
                    <strong>Zorvane</strong>
                    <small>zorvane.exe</small>
                  </span>
                </span>
              ))}
            </div>
            <span className="radial-core">
              <span className="radial-core-rings">
                <i />
                <b />
              </span>
              <img src={logo} alt="" />
              <small>Windows</small>
              <strong>Zorvane</strong>
              <em>1 of 8</em>
            </span>
          </section>
          <div className="radial-tools">
            <span className="radial-tool radial-tool-labeled active" data-label="Open apps" />
            <span className="radial-tool radial-tool-labeled" data-label="All apps" />
          </div>
        </div>
      </div>
    </div>
  );
}
