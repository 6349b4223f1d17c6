import { Gamepad2, RotateCcw, X } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { invokeCommand } from '../bridge/commands';
import type { ControllerChordRecorderProps } from '../frame/slotProps';
import { controllerChordLabel, controllerChords, defaultControllerChord } from '../input/controllerChords';
import { trapFocus } from '../input/focusTrap';

export const chordPollMs = 32;
const menuButton = 9;
const aButton = 0;
const bButton = 1;

interface CaptureAnswer {
  connected: boolean;
  binding: string | null;
  /** The standard-gamepad indices of the buttons held on the native reader's pads. */
  buttons?: number[];
}

/** The first connected pad of the web view, or none where the page has no gamepad interface. */
function webGamepad(): Gamepad | null {
  const pads = typeof navigator.getGamepads === 'function' ? navigator.getGamepads() : [];
  for (const pad of pads) if (pad?.connected) return pad;
  return null;
}

const isPressed = (pad: Gamepad, index: number) => pad.buttons[index]?.pressed === true;

/** The first chord, in table order, whose two buttons are both held. */
function heldChord(pad: Gamepad): string | null {
  if (!isPressed(pad, menuButton)) return null;
  return controllerChords.find((chord) => isPressed(pad, chord.buttonIndex))?.value ?? null;
}

/**
 * Records the controller's summon chord from the native reader and the web gamepad at once. Capture
 * mode is on for exactly as long as the dialog is mounted, so the summon chord cannot fire meanwhile.
 */
export function ControllerChordRecorder({ current, onApply, onClose }: ControllerChordRecorderProps) {
  const [captured, setCapturedState] = useState<string | null>(null);
  const [connected, setConnected] = useState(false);
  const [released, setReleased] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const capturedRef = useRef<string | null>(null);
  const submitGuard = useRef(false);
  const mounted = useRef(true);
  const props = useRef({ onApply, onClose });
  props.current = { onApply, onClose };

  const setCaptured = (chord: string) => {
    capturedRef.current = chord;
    setCapturedState(chord);
  };

  useEffect(() => {
    mounted.current = true;
    invokeCommand('set_controller_capture', { active: true }).catch(() => {});
    return () => {
      mounted.current = false;
      invokeCommand('set_controller_capture', { active: false }).catch(() => {});
    };
  }, []);

  const save = useCallback(async (chord: string) => {
    if (!chord || submitGuard.current) return;
    submitGuard.current = true;
    setSaving(true);
    setError('');
    try {
      await props.current.onApply(chord);
    } catch (failure) {
      submitGuard.current = false;
      if (!mounted.current) return;
      setSaving(false);
      setError(String(failure));
      return;
    }
    if (mounted.current) props.current.onClose();
  }, []);

  useEffect(() => {
    let outstanding = false;
    let wasA = false;
    let wasB = false;
    // The buttons held on the native reader's pads at its last answer; null while it sees none. A pad
    // that only the native reader sees (no web gamepad) confirms and cancels with these.
    let nativeHeld: readonly number[] | null = null;
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      const pad = webGamepad();
      if (outstanding) {
        if (pad) setConnected(true);
      } else {
        outstanding = true;
        const seenPad = pad !== null;
        invokeCommand<CaptureAnswer>('poll_controller_capture').then(
          (answer) => {
            outstanding = false;
            nativeHeld = answer?.connected === true && Array.isArray(answer.buttons) ? answer.buttons : null;
            if (!mounted.current) return;
            setConnected(seenPad || answer?.connected === true);
            if (capturedRef.current === null && answer?.binding) setCaptured(answer.binding);
          },
          () => {
            outstanding = false;
            nativeHeld = null;
            if (mounted.current) setConnected(seenPad);
          },
        );
      }
      let chord = capturedRef.current;
      if (pad && chord === null) {
        chord = heldChord(pad);
        if (chord !== null) setCaptured(chord);
      }
      const native = nativeHeld;
      if (chord !== null && (pad !== null || native !== null)) {
        const held = (index: number) => (pad !== null && isPressed(pad, index)) || native?.includes(index) === true;
        let mayApply = released;
        if (!pad?.buttons.some((button) => button.pressed) && !native?.length) {
          mayApply = true;
          setReleased(true);
        }
        const a = held(aButton);
        const b = held(bButton);
        if (mayApply && a && !wasA) void save(chord);
        if (b && !wasB) props.current.onClose();
        wasA = a;
        wasB = b;
      }
      timer = setTimeout(tick, chordPollMs);
    };
    timer = setTimeout(tick, chordPollMs);
    return () => clearTimeout(timer);
  }, [captured, released, save]);

  const pick = (chord: string) => {
    setCaptured(chord);
    setReleased(true);
    setError('');
  };

  let label: string;
  let value: string;
  if (captured !== null) {
    label = 'CAPTURED COMBINATION';
    value = controllerChordLabel(captured);
  } else if (connected) {
    label = 'LISTENING FOR OPTIONS / MENU + BUTTON';
    value = 'Press the chord now…';
  } else {
    label = 'CONNECT A CONTROLLER';
    value = 'Waiting for controller…';
  }

  return (
    <div className="modal-backdrop" role="presentation" ref={trapFocus}>
      <section
        className="modal hotkey-modal controller-recorder"
        role="dialog"
        aria-modal="true"
        aria-labelledby="controller-binding-title"
      >
        <button
          type="button"
          className="icon-button modal-close"
          aria-label="Close controller shortcut recorder"
          title="Close controller shortcut recorder"
          onClick={() => onClose()}
        >
          <X size={18} />
        </button>
        <span className="modal-orb">
          <Gamepad2 size={24} />
        </span>
        <p className="eyebrow">FORTNITE-SAFE BINDING</p>
        <h2 id="controller-binding-title">Bind controller shortcut</h2>
        <p className="modal-lead">
          Hold Options/Menu and one other supported button together. No single controller button can open Zorvane while it
          is compact or hidden.
        </p>
        <div className={captured !== null ? 'hotkey-capture has-value' : 'hotkey-capture'} aria-live="polite">
          <small>{label}</small>
          <strong>{value}</strong>
          {captured !== null ? null : <i />}
        </div>
        <div className="controller-binding-choices" aria-label="Available controller shortcuts">
          <span>Or pick a safe combination:</span>
          <div>
            {controllerChords.map((chord) => (
              <button
                key={chord.value}
                type="button"
                className={chord.value === captured ? 'selected' : undefined}
                aria-pressed={chord.value === captured}
                onClick={() => pick(chord.value)}
              >
                {chord.label}
              </button>
            ))}
          </div>
        </div>
        <div className="hotkey-current">
          <span>Currently saved (changes after Apply)</span>
          <kbd>{controllerChordLabel(current)}</kbd>
        </div>
        <p className="controller-recorder-hint">Release the chord, then press A/Cross or click Apply. B/Circle cancels.</p>
        {error ? (
          <p className="recorder-error" role="alert">
            Could not save that controller shortcut: {error}
          </p>
        ) : null}
        <div className="modal-actions">
          <button type="button" className="button ghost" disabled={saving} onClick={() => void save(defaultControllerChord)}>
            <RotateCcw size={16} /> Reset safe default
          </button>
          <button
            type="button"
            className="button primary"
            disabled={captured === null || saving}
            onClick={() => captured !== null && void save(captured)}
          >
            {saving ? 'Saving…' : 'Apply shortcut'}
          </button>
        </div>
      </section>
    </div>
  );
}
