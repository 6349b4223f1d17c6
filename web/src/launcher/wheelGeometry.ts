/** Where slot k of s sits on the wheel, in per cent of its size; slot 0 is at the top. */
export function slotPosition(slot: number, slotCount: number): { left: number; top: number } {
  const angle = ((-90 - (360 / Math.max(1, slotCount)) * slot) * Math.PI) / 180;
  return { left: 50 + Math.cos(angle) * 35.2, top: 50 + Math.sin(angle) * 35.2 };
}

/** The indices shown, selected first: at most eight, wrapping past the end of the list. */
export function visibleSlots(count: number, selectedIndex: number): number[] {
  const slots = Math.min(count, 8);
  return Array.from({ length: slots }, (_, k) => (selectedIndex + k) % count);
}

/** A path that File Explorer can show: a local or bare path, not a URI of some scheme. */
export function canReveal(path: string | undefined): boolean {
  if (!path) return false;
  return !/^[a-z][a-z0-9+.-]*:/i.test(path) || /^[a-z]:[\\/]/i.test(path);
}

export const dragStepPx = 24;

/** One step per wheel event beyond a small threshold; null below it. */
export function wheelStep(deltaY: number): 1 | -1 | null {
  if (Math.abs(deltaY) <= 2) return null;
  return deltaY > 0 ? 1 : -1;
}

/** The step of a drag from its anchor, or null while it is shorter than one step. */
export function dragStep(dx: number, dy: number): 1 | -1 | null {
  if (Math.hypot(dx, dy) < dragStepPx) return null;
  if (Math.abs(dx) > Math.abs(dy)) return dx > 0 ? 1 : -1;
  return dy > 0 ? 1 : -1;
}
