import { describe, expect, it } from 'vitest';
import {
  effectiveParticleDensity,
  hotkeyCaption,
  locationText,
  recorderTitle,
  rootClassName,
  rootStyle,
} from '../../../src/frame/frameText';
import { defaultSettings } from '../../../src/settings/defaults';

describe('title bar location text', () => {
  it.each([
    ['tessal', 'general', 'COMMAND LAYER · v0.4.2 · TESSAL'],
    ['favorites', 'audio', 'COMMAND LAYER · v0.4.2 · FAVORITES'],
    ['workspaces', 'general', 'COMMAND LAYER · v0.4.2 · WORKSPACES'],
    ['settings', 'audio', 'COMMAND LAYER · v0.4.2 · SETTINGS / AUDIO'],
    ['settings', 'fortnite', 'COMMAND LAYER · v0.4.2 · SETTINGS / FORTNITE'],
  ])('view %s, tab %s', (view, tab, text) => {
    expect(locationText(view, tab)).toBe(text);
  });
});

describe('display values', () => {
  it('spaces the hotkey caption around every plus', () => {
    expect(hotkeyCaption('Ctrl+Alt+Space')).toBe('Ctrl + Alt + Space');
    expect(hotkeyCaption('F9')).toBe('F9');
  });

  it('titles the recorder by binding kind', () => {
    expect(recorderTitle({ kind: 'main' })).toBe('Bind Tessal shortcut');
    expect(recorderTitle({ kind: 'favorite', target: 'C:\\a.exe', current: '' })).toBe('Bind favorite shortcut');
    expect(recorderTitle({ kind: 'workspace', target: 'w1', current: '', name: 'Studio' })).toBe('Bind Studio');
  });

  it.each([
    // running, enabled, reduceEffects, density -> effective
    [true, true, true, 'high', 'low'],
    [true, true, false, 'high', 'high'],
    [true, false, true, 'high', 'high'],
    [false, true, true, 'off', 'off'],
  ])('particles: game %s, profile %s, reduce %s, %s -> %s', (running, enabled, reduceEffects, density, expected) => {
    const settings = { particleDensity: density, fortnite: { enabled, reduceEffects } };
    expect(effectiveParticleDensity(settings, running)).toBe(expected);
  });
});

describe('page root classes', () => {
  const look = { ...defaultSettings, theme: 'void', animationQuality: 'low', reducedMotion: true, highContrast: true, animationIntensity: 0.35 };

  it('lists the panel shell switches in order, with the mode', () => {
    expect(rootClassName('app-shell', look, 'panel')).toBe('app-shell window-mode-panel theme-void quality-low reduced-motion high-contrast');
    expect(rootStyle(look)).toEqual({ '--animation-intensity': '0.35' });
  });

  it('leaves the mode off the orbital root and the optional switches off by default', () => {
    expect(rootClassName('orbital-root', defaultSettings, 'orbit')).toBe('orbital-root theme-neon quality-high');
  });
});
