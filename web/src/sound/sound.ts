// Short synthesized cues and the optional ambient hum. Audio is decoration: every failure is
// swallowed and the page simply stays silent.

export type SoundName = 'navigate' | 'confirm' | 'cancel' | 'toggle' | 'open';

interface Cue {
  from: number;
  to: number;
  duration: number;
  wave: OscillatorType;
}

const cues: Record<SoundName, Cue> = {
  navigate: { from: 180, to: 260, duration: 0.055, wave: 'sine' },
  confirm: { from: 250, to: 540, duration: 0.11, wave: 'triangle' },
  cancel: { from: 220, to: 120, duration: 0.08, wave: 'sine' },
  toggle: { from: 140, to: 340, duration: 0.075, wave: 'sine' },
  open: { from: 95, to: 380, duration: 0.16, wave: 'sine' },
};

function themePitch(theme: string): number {
  if (theme === 'reactor') return 1.18;
  if (theme === 'void') return 0.82;
  return 1;
}

type AudioContextClass = new () => AudioContext;

let context: AudioContext | null = null;
let hum: { oscillator: OscillatorNode; gain: GainNode } | null = null;

function audioContextClass(): AudioContextClass | undefined {
  const scope = globalThis as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  return scope.AudioContext ?? scope.webkitAudioContext;
}

/** The page's one audio context, created on first use; a suspended context is asked to resume. */
export function getAudioContext(): AudioContext {
  if (!context) {
    const Context = audioContextClass();
    if (!Context) throw new Error('Web Audio is not available.');
    context = new Context();
  }
  if (context.state === 'suspended') void context.resume().catch(() => {});
  return context;
}

export function playSound(name: SoundName, enabled: boolean, volume: number, theme: string): void {
  if (!enabled || !(volume > 0)) return;
  try {
    const cue = cues[name];
    if (!cue) return;
    const audio = getAudioContext();
    const t0 = audio.currentTime;
    const pitch = themePitch(theme);
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = cue.wave;
    oscillator.frequency.setValueAtTime(cue.from * pitch, t0);
    oscillator.frequency.exponentialRampToValueAtTime(cue.to * pitch, t0 + cue.duration);
    gain.gain.setValueAtTime(0.0001, t0);
    gain.gain.exponentialRampToValueAtTime(Math.max(0.0002, volume * 0.08), t0 + 0.008);
    gain.gain.exponentialRampToValueAtTime(0.0001, t0 + cue.duration + 0.04);
    oscillator.connect(gain);
    gain.connect(audio.destination);
    oscillator.start(t0);
    oscillator.stop(t0 + cue.duration + 0.05);
  } catch {
    // No audio support or a context that refuses: the cue stays silent.
  }
}

export function setAmbientHum(on: boolean, enabled: boolean, volume: number): void {
  if (!on || !enabled || !(volume > 0)) {
    const playing = hum;
    hum = null;
    if (!playing) return;
    try {
      const now = playing.gain.context.currentTime;
      playing.gain.gain.exponentialRampToValueAtTime(0.0001, now + 0.08);
      playing.oscillator.stop(now + 0.1);
    } catch {
      // The hum is already gone with its context.
    }
    return;
  }
  if (hum) return;
  try {
    const audio = getAudioContext();
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'sine';
    oscillator.frequency.value = 52;
    gain.gain.value = Math.max(0.0001, volume * 0.006);
    oscillator.connect(gain);
    gain.connect(audio.destination);
    oscillator.start();
    hum = { oscillator, gain };
  } catch {
    hum = null;
  }
}

/** Forgets the shared context and hum so a test starts from a page that has played nothing. */
export function resetSoundForTests(): void {
  context = null;
  hum = null;
}
