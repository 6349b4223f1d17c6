/** Resolves once the page has begun `count` more animation frames. */
export const nextFrames = (count: number) =>
  new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });

/**
 * Resolves once the window shows what the page has drawn so far. An animation frame begins once
 * the frame before it is painted, which is before the window shows it; and the window's first draw
 * after that may still leave the screen showing the frame before. But the web view paints a frame
 * only after the window has drawn the one before. So a mark on a layer of its own, never seen,
 * changes in the two frames after the current one, and the page goes on in the frame after those:
 * the window has then drawn both the current frame and the next.
 */
export const shownFrame = () =>
  new Promise<void>((resolve) => {
    const mark = document.createElement('div');
    mark.setAttribute('aria-hidden', 'true');
    mark.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;will-change:opacity;opacity:0';
    document.body.append(mark);
    const step = (changes: readonly string[]) => {
      const [opacity, ...rest] = changes;
      if (opacity === undefined) {
        mark.remove();
        return resolve();
      }
      mark.style.opacity = opacity;
      requestAnimationFrame(() => step(rest));
    };
    void nextFrames(2).then(() => step(['0.01', '0.02']));
  });

export const viewportSize = () => `${window.innerWidth}x${window.innerHeight}`;

/**
 * Resolves when the viewport no longer has the size `before` named, or after `limitMs`: a switch
 * whose window keeps its size (a screen too small for either) must still draw.
 */
export function viewportResized(before: string, limitMs: number): Promise<void> {
  return new Promise((resolve) => {
    if (viewportSize() !== before) return resolve();
    const done = () => {
      window.removeEventListener('resize', check);
      clearTimeout(timer);
      resolve();
    };
    const check = () => {
      if (viewportSize() !== before) done();
    };
    window.addEventListener('resize', check);
    const timer = setTimeout(done, limitMs);
  });
}
