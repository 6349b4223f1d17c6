import { describe, expect, it } from 'vitest';
import { samePath, windowPath } from '../../src/bridge/paths';
import { controllerChordLabel, controllerChords, findControllerChord } from '../../src/input/controllerChords';
import { frontendVersion } from '../../src/version';

describe('samePath', () => {
  it.each([
    ['C:\\Program Files\\App.exe', 'c:\\program files\\APP.EXE', true],
    ['Discord.exe', 'discord.exe', true],
    ['C:\\Café\\x.exe', 'C:\\Cafe\\x.exe', false],
    ['C:\\Apps\\a.exe', 'C:/Apps/a.exe', false],
    ['a.exe', 'a.exe ', false],
    ['', '', true],
  ])('%s vs %s → %s', (a, b, expected) => {
    expect(samePath(a, b)).toBe(expected);
  });
});

describe('windowPath', () => {
  it('uses the process path, or the executable when the path is empty', () => {
    expect(windowPath({ processPath: 'C:\\x\\Code.exe', executable: 'Code.exe' })).toBe('C:\\x\\Code.exe');
    expect(windowPath({ processPath: '', executable: 'Code.exe' })).toBe('Code.exe');
  });
});

describe('controller chords', () => {
  it('holds the eleven chords with the default first, and falls back to it for unknown values', () => {
    expect(controllerChords).toHaveLength(11);
    expect(new Set(controllerChords.map((chord) => chord.buttonIndex)).size).toBe(11);
    expect(controllerChordLabel('menu+right-bumper')).toBe('OPTIONS / MENU + R1 / RB');
    expect(findControllerChord('menu+unknown')).toEqual({ value: 'menu+dpad-up', label: 'OPTIONS / MENU + D-PAD UP', buttonIndex: 12 });
  });
});

it('shows the program version', () => {
  expect(frontendVersion).toBe('0.4.2');
});
