import type { BindingTarget, KeyboardTarget } from '../app/types';
import { frontendVersion } from '../version';

/** The title bar's second line: where in the panel the user is. */
export function locationText(view: string, settingsTab: string): string {
  const place = view === 'settings' ? `SETTINGS / ${settingsTab.toUpperCase()}` : view.toUpperCase();
  return `COMMAND LAYER · v${frontendVersion} · ${place}`;
}

/** "Ctrl+Alt+Space" reads "Ctrl + Alt + Space". */
export function hotkeyCaption(hotkey: string): string {
  return hotkey.split('+').join(' + ');
}

export function recorderTitle(target: BindingTarget): string {
  if (target.kind === 'main') return 'Bind Tessal shortcut';
  if (target.kind === 'workspace') return `Bind ${target.name}`;
  return 'Bind favorite shortcut';
}

export function keyboardTitle(target: KeyboardTarget): string {
  return target === 'tessal' ? 'Search open windows' : 'Search apps and shortcuts';
}

export function keyboardText(target: KeyboardTarget, tessalSearch: string, launcherSearch: string): string {
  return target === 'tessal' ? tessalSearch : launcherSearch;
}

interface ParticleSettings {
  particleDensity: string;
  fortnite: { enabled: boolean; reduceEffects: boolean };
}

/** The game profile thins the particles while the game runs. */
export function effectiveParticleDensity(settings: ParticleSettings, fortniteRunning: boolean): string {
  const reduce = fortniteRunning && settings.fortnite.enabled && settings.fortnite.reduceEffects;
  return reduce ? 'low' : settings.particleDensity;
}

export function fortniteProfileActive(settings: { fortnite: { enabled: boolean } }, fortniteRunning: boolean): boolean {
  return fortniteRunning && settings.fortnite.enabled;
}

interface LookSettings {
  theme: string;
  animationQuality: string;
  reducedMotion: boolean;
  highContrast: boolean;
  animationIntensity: number;
}

/** Class list of a page root; the panel shell also names its window mode. */
export function rootClassName(base: 'orbital-root' | 'app-shell', settings: LookSettings, windowMode?: string): string {
  const classes: string[] = [base];
  if (base === 'app-shell' && windowMode) classes.push(`window-mode-${windowMode}`);
  classes.push(`theme-${settings.theme}`, `quality-${settings.animationQuality}`);
  if (settings.reducedMotion) classes.push('reduced-motion');
  if (settings.highContrast) classes.push('high-contrast');
  return classes.join(' ');
}

export function rootStyle(settings: LookSettings): Record<string, string> {
  return { '--animation-intensity': String(settings.animationIntensity) };
}
