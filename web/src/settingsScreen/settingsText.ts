// The texts the settings tabs derive from native answers, kept apart from the markup so each rule
// can be checked on its own.
import { controllerChordLabel, controllerChords } from '../input/controllerChords';
import type { ControllerStatus, DiagnosticsReport, UpdaterStatus } from '../types';

export interface Cell {
  label: string;
  value: string;
}

/** A fraction as a whole percentage: 0.35 reads "35%". */
export const percentText = (value: number) => `${Math.round(value * 100)}%`;

/**
 * A duration with one decimal, ties rounded up (0.25 reads "0.3 ms"). The tie is judged on the
 * number's decimal text, as the user reads it: 1.45 is stored just below 1.45 in binary, and
 * toFixed(1) would show "1.4".
 */
export function millisecondsText(value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value) || value === 0) return 'Not measured';
  return `${roundOneDecimal(value)} ms`;
}

function roundOneDecimal(value: number): string {
  const negative = value < 0;
  const [whole, fraction = ''] = Math.abs(value).toFixed(12).split('.');
  let tenths = BigInt(whole) * 10n + BigInt(fraction[0] ?? '0');
  if ((fraction[1] ?? '0') >= '5') tenths += 1n;
  const text = `${tenths / 10n}.${tenths % 10n}`;
  return negative && tenths !== 0n ? `-${text}` : text;
}

export function aboutDiagnosticsCells(report: DiagnosticsReport): Cell[] {
  return [
    { label: 'APP VERSION', value: String(report.appVersion) },
    { label: 'HOTKEY', value: report.hotkeyRegistered === true ? 'Registered' : 'Unavailable' },
    { label: 'MONITORS', value: String(report.monitorCount) },
    { label: 'ELIGIBLE WINDOWS', value: String(report.visibleWindowCount) },
    { label: 'OPEN LATENCY', value: millisecondsText(report.lastOpenMs) },
    { label: 'ENUMERATION', value: millisecondsText(report.lastEnumerationMs) },
  ];
}

const nonEmpty = (text: unknown): text is string => typeof text === 'string' && text !== '';

export function controllerDiagnosticsCells(status: ControllerStatus | null): Cell[] {
  const latch = status?.latched === true
    ? 'Latched—release all input'
    : status?.neutral === false
      ? 'Waiting for neutral'
      : 'Armed';
  const live = status && Array.isArray(status.liveButtons) ? status.liveButtons : [];
  return [
    { label: 'CONTROLLER', value: nonEmpty(status?.controllerName) ? status.controllerName : 'Checking…' },
    { label: 'BACKEND', value: nonEmpty(status?.backend) ? status.backend : 'Checking…' },
    { label: 'SAVED CHORD', value: status ? controllerChordLabel(status.savedChord) : controllerChords[0].label },
    { label: 'LIVE BUTTONS', value: live.length > 0 ? live.join(' + ') : 'Neutral' },
    { label: 'LATCH', value: latch },
    { label: 'CAPTURED NOW', value: nonEmpty(status?.capturedChord) ? controllerChordLabel(status.capturedChord) : 'None' },
  ];
}

export interface UpdaterCardText {
  ready: boolean;
  headline: string;
  message: string;
  channel: string;
}

export function updaterCardText(updater: UpdaterStatus | null, updateChannel: string): UpdaterCardText {
  const ready = updater?.signingReady === true;
  return {
    ready,
    headline: ready ? 'Automatic updates are ready' : 'Updater not signed in this build',
    message: nonEmpty(updater?.message) ? updater.message : 'Reading update configuration…',
    channel: `Channel: ${updateChannel === 'stable' ? 'Stable releases' : 'Updater test'} - checks automatically after launch`,
  };
}

export const releaseNotesText = (notes: string | null | undefined) =>
  nonEmpty(notes) ? notes : 'Release notes were not provided.';
