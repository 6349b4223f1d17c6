export interface ControllerChord {
  value: string;
  label: string;
  /** The standard-gamepad button held together with Options/Menu (button 9). */
  buttonIndex: number;
}

export const controllerChords: readonly ControllerChord[] = [
  { value: 'menu+dpad-up', label: 'OPTIONS / MENU + D-PAD UP', buttonIndex: 12 },
  { value: 'menu+dpad-down', label: 'OPTIONS / MENU + D-PAD DOWN', buttonIndex: 13 },
  { value: 'menu+dpad-left', label: 'OPTIONS / MENU + D-PAD LEFT', buttonIndex: 14 },
  { value: 'menu+dpad-right', label: 'OPTIONS / MENU + D-PAD RIGHT', buttonIndex: 15 },
  { value: 'menu+left-stick', label: 'OPTIONS / MENU + L3', buttonIndex: 10 },
  { value: 'menu+right-stick', label: 'OPTIONS / MENU + R3', buttonIndex: 11 },
  { value: 'menu+left-bumper', label: 'OPTIONS / MENU + L1 / LB', buttonIndex: 4 },
  { value: 'menu+right-bumper', label: 'OPTIONS / MENU + R1 / RB', buttonIndex: 5 },
  { value: 'menu+square', label: 'OPTIONS / MENU + SQUARE / X', buttonIndex: 2 },
  { value: 'menu+triangle', label: 'OPTIONS / MENU + TRIANGLE / Y', buttonIndex: 3 },
  { value: 'menu+view', label: 'OPTIONS / MENU + SHARE / VIEW', buttonIndex: 8 },
];

export const defaultControllerChord = 'menu+dpad-up';

/** The chord of a stored value; an unknown value falls back to the default chord. */
export function findControllerChord(value: string): ControllerChord {
  return controllerChords.find((chord) => chord.value === value) ?? controllerChords[0];
}

export function controllerChordLabel(value: string): string {
  return findControllerChord(value).label;
}
