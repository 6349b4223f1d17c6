import { useEffect, useRef } from 'react';
import { invokeCommand, isDesktopShell } from '../bridge/commands';
import type { PreviewSyncResult } from '../types';
import { now } from './context';
import type { AppStore } from './store';
import type { AppState } from './types';

export const previewSendGapMs = 32;
export const previewFollowMs = 620;
export const previewFollowReducedMs = 80;
const previewMinimumSide = 40;

/** Where the native side draws one window's thumbnail, in the page's CSS pixels. */
export interface PreviewRect {
  hwnd: string;
  x: number;
  y: number;
  width: number;
  height: number;
  opacity: number;
}

/** The preview surfaces of in-range cards, in list order, measured on screen. */
export function measurePreviewRects(lowQuality: boolean): PreviewRect[] {
  const rects: PreviewRect[] = [];
  for (const surface of document.querySelectorAll<HTMLElement>('.preview-surface[data-preview-hwnd]')) {
    if (surface.closest('.tessal-card-position')?.classList.contains('out-of-range')) continue;
    const hwnd = surface.dataset.previewHwnd ?? '';
    const box = surface.getBoundingClientRect();
    if (hwnd === '' || box.width <= previewMinimumSide || box.height <= previewMinimumSide) continue;
    rects.push({ hwnd, x: box.left, y: box.top, width: box.width, height: box.height, opacity: 255 });
  }
  return rects.slice(0, lowQuality ? 1 : 3);
}

function previewsWanted(state: AppState): boolean {
  return (
    state.windowVisible &&
    state.windowMode === 'tessal' &&
    state.view === 'tessal' &&
    state.selectedHwnd !== '' &&
    !state.tutorialOpen &&
    !state.quickActionsOpen &&
    !state.advancedGuideOpen &&
    state.bindingTarget === null &&
    isDesktopShell()
  );
}

/**
 * Keeps the native live thumbnails over the cards while they move: one request in flight, at
 * least 32 ms apart, for the first 620 ms after a change (80 ms with reduced motion) and on every
 * resize. When the view cannot show them they are cleared, and so are the page's answers.
 */
export function useLivePreviews(state: AppState, store: AppStore, tessalHandles: string) {
  const wanted = previewsWanted(state);
  const { windowVisible, windowMode, view, selectedHwnd, tutorialOpen, quickActionsOpen, advancedGuideOpen, bindingTarget } =
    state;
  const { animationQuality, reducedMotion } = state.settings;
  // A change starts a new follow, but the gap and the one-in-flight rule hold across follows: a
  // selection that moves just after a send must not send again at once, or beside the first.
  const sending = useRef({ last: -Infinity, inFlight: false });
  useEffect(() => {
    if (!wanted) {
      if (Object.keys(store.get().previewStates).length > 0) store.patch({ previewStates: {} });
      invokeCommand('clear_previews').catch(() => {});
      return;
    }
    const followMs = reducedMotion ? previewFollowReducedMs : previewFollowMs;
    const start = now();
    const shared = sending.current;
    let ended = false;
    let frame: number | null = null;
    let resized = false;

    const request = () => {
      if (frame === null) frame = window.requestAnimationFrame(onFrame);
    };
    const onFrame = (time: number) => {
      frame = null;
      if (ended) return;
      const keepGoing = () => time - start < followMs;
      // A request still out (this follow's or an earlier one's), or one sent too recently: ask
      // again on a later frame.
      if (shared.inFlight || time - shared.last < previewSendGapMs) {
        if (keepGoing() || resized) request();
        return;
      }
      shared.last = time;
      resized = false;
      shared.inFlight = true;
      const rects = measurePreviewRects(animationQuality === 'low');
      invokeCommand<PreviewSyncResult[]>('sync_previews', { rects }).then(
        (answers) => {
          shared.inFlight = false;
          if (ended) return;
          if (Array.isArray(answers)) applyAnswers(store, answers);
          if (keepGoing() || resized) request();
        },
        () => {
          shared.inFlight = false;
          if (!ended && (keepGoing() || resized)) request();
        },
      );
    };
    const onResize = () => {
      resized = true;
      request();
    };
    request();
    window.addEventListener('resize', onResize);
    return () => {
      ended = true;
      if (frame !== null) window.cancelAnimationFrame(frame);
      window.removeEventListener('resize', onResize);
    };
    // The handles stand for the list, so a rescan that finds the same windows changes nothing.
  }, [
    wanted,
    windowVisible,
    windowMode,
    view,
    selectedHwnd,
    tessalHandles,
    animationQuality,
    reducedMotion,
    tutorialOpen,
    quickActionsOpen,
    advancedGuideOpen,
    bindingTarget,
    store,
  ]);
}

/** Replaces the answers; one for a window no longer listed is left out. */
function applyAnswers(store: AppStore, answers: PreviewSyncResult[]) {
  const listed = new Set(store.get().windows.map((window) => window.hwnd));
  const previewStates: Record<string, PreviewSyncResult> = {};
  for (const answer of answers) {
    if (answer && typeof answer.hwnd === 'string' && listed.has(answer.hwnd)) previewStates[answer.hwnd] = answer;
  }
  store.patch({ previewStates });
}
