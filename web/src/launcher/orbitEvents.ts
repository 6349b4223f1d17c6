// Event helpers every part of the orbit shares.
import type { SyntheticEvent } from 'react';

/** Presses on controls never start a wheel drag. */
export const stopPress = (event: SyntheticEvent) => event.stopPropagation();

// A press leaves the focus where it is: a tile that took the focus would be selected and move to the
// first slot, so the release would land where the tile no longer stands and the click be lost.
export const keepFocus = (event: SyntheticEvent) => event.preventDefault();
