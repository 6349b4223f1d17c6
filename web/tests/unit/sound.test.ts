import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { playSound, resetSoundForTests, setAmbientHum, type SoundName } from '../../src/sound/sound';

type Event = [string, ...unknown[]];

/** A Web Audio stand-in that records what each node is told, in order. */
class FakeParam {
  value = 0;
  constructor(private log: Event[], private name: string) {}
  setValueAtTime(value: number, at: number) {
    this.log.push([`${this.name}.set`, value, at]);
  }
  exponentialRampToValueAtTime(value: number, at: number) {
    this.log.push([`${this.name}.ramp`, value, at]);
  }
}

class FakeContext {
  static instances: FakeContext[] = [];
  state = 'running';
  currentTime = 10;
  destination = { kind: 'destination' };
  oscillators: { type: string; frequency: FakeParam; log: Event[] }[] = [];
  gains: { gain: FakeParam; log: Event[] }[] = [];
  resume = vi.fn(() => Promise.resolve());
  constructor() {
    FakeContext.instances.push(this);
  }
  createOscillator() {
    const log: Event[] = [];
    const node = {
      type: 'sine',
      frequency: new FakeParam(log, 'frequency'),
      log,
      connect: (to: unknown) => log.push(['connect', to]),
      start: (at?: number) => log.push(['start', at]),
      stop: (at?: number) => log.push(['stop', at]),
    };
    this.oscillators.push(node);
    return node;
  }
  createGain() {
    const log: Event[] = [];
    const node = { gain: new FakeParam(log, 'gain'), log, connect: (to: unknown) => log.push(['connect', to]), context: this };
    this.gains.push(node);
    return node;
  }
}

const context = () => FakeContext.instances[0];

beforeEach(() => {
  resetSoundForTests();
  FakeContext.instances = [];
  vi.stubGlobal('AudioContext', FakeContext);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('cues', () => {
  it.each<[SoundName, string, number, number, number, string]>([
    ['navigate', 'neon', 180, 260, 0.055, 'sine'],
    ['confirm', 'neon', 250, 540, 0.11, 'triangle'],
    ['cancel', 'neon', 220, 120, 0.08, 'sine'],
    ['toggle', 'neon', 140, 340, 0.075, 'sine'],
    ['open', 'neon', 95, 380, 0.16, 'sine'],
    ['navigate', 'void', 147.6, 213.2, 0.055, 'sine'],
    ['navigate', 'reactor', 212.4, 306.8, 0.055, 'sine'],
  ])('%s in theme %s sweeps %f → %f Hz over %f s', (name, theme, from, to, duration, wave) => {
    playSound(name, true, 0.35, theme);
    const [oscillator] = context().oscillators;
    const [gain] = context().gains;
    expect(oscillator.type).toBe(wave);
    const [set, ramp] = oscillator.log.filter(([what]) => what.startsWith('frequency'));
    expect(set[0]).toBe('frequency.set');
    expect(set[1]).toBeCloseTo(from, 6);
    expect(set[2]).toBe(10);
    expect(ramp[0]).toBe('frequency.ramp');
    expect(ramp[1]).toBeCloseTo(to, 6);
    expect(ramp[2]).toBeCloseTo(10 + duration, 9);
    expect(gain.log.map(([what, ...rest]) => [what, ...rest.map((v) => (typeof v === 'number' ? Number(v.toFixed(6)) : v))])).toEqual([
      ['gain.set', 0.0001, 10],
      ['gain.ramp', 0.028, 10.008],
      ['gain.ramp', 0.0001, Number((10 + duration + 0.04).toFixed(6))],
      ['connect', context().destination],
    ]);
    expect(oscillator.log.filter(([what]) => !what.startsWith('frequency'))).toEqual([
      ['connect', gain],
      ['start', 10],
      ['stop', 10 + duration + 0.05],
    ]);
  });

  it('peaks at volume × 0.08 with a floor of 0.0002', () => {
    playSound('navigate', true, 1, 'neon');
    playSound('navigate', true, 0.001, 'neon');
    const peaks = context().gains.map((gain) => gain.log[1][1]);
    expect(peaks[0]).toBeCloseTo(0.08, 9);
    expect(peaks[1]).toBe(0.0002);
  });

  it('stays silent when sound is off or the volume is 0, and creates no context for it', () => {
    playSound('confirm', false, 0.35, 'neon');
    playSound('confirm', true, 0, 'neon');
    expect(FakeContext.instances).toHaveLength(0);
  });

  it('shares one context, resumes it when suspended, and lets overlapping cues both sound', () => {
    playSound('navigate', true, 0.35, 'neon');
    context().state = 'suspended';
    playSound('confirm', true, 0.35, 'neon');
    expect(FakeContext.instances).toHaveLength(1);
    expect(context().resume).toHaveBeenCalledTimes(1);
    expect(context().oscillators).toHaveLength(2);
  });

  it('stays silent without errors on a page without Web Audio, and for an unknown cue', () => {
    vi.stubGlobal('AudioContext', undefined);
    expect(() => playSound('open', true, 0.35, 'neon')).not.toThrow();
    expect(() => setAmbientHum(true, true, 0.35)).not.toThrow();
    vi.stubGlobal('AudioContext', class { constructor() { throw new Error('blocked'); } });
    expect(() => playSound('open', true, 0.35, 'neon')).not.toThrow();
    vi.stubGlobal('AudioContext', FakeContext);
    expect(() => playSound('missing' as SoundName, true, 0.35, 'neon')).not.toThrow();
  });
});

describe('ambient hum', () => {
  it('starts one 52 Hz hum at volume × 0.006 and keeps it while asked again', () => {
    setAmbientHum(true, true, 0.35);
    setAmbientHum(true, true, 0.35);
    expect(context().oscillators).toHaveLength(1);
    const [oscillator] = context().oscillators;
    expect(oscillator.type).toBe('sine');
    expect(oscillator.frequency.value).toBe(52);
    expect(context().gains[0].gain.value).toBeCloseTo(0.0021, 9);
    expect(oscillator.log).toContainEqual(['start', undefined]);
  });

  it.each([
    ['turned off', false, true, 0.35],
    ['disabled', true, false, 0.35],
    ['at volume 0', true, true, 0],
  ])('fades out within 80 ms and stops at 100 ms when %s', (_label, on, enabled, volume) => {
    setAmbientHum(true, true, 0.35);
    context().currentTime = 20;
    setAmbientHum(on, enabled, volume);
    expect(context().gains[0].log.at(-1)).toEqual(['gain.ramp', 0.0001, 20.08]);
    expect(context().oscillators[0].log.at(-1)).toEqual(['stop', 20.1]);
    setAmbientHum(true, true, 0.35);
    expect(context().oscillators).toHaveLength(2);
  });

  it('never starts while disabled, and keeps its floor gain at tiny volumes', () => {
    setAmbientHum(true, false, 0.35);
    expect(FakeContext.instances).toHaveLength(0);
    setAmbientHum(true, true, 0.00001);
    expect(context().gains[0].gain.value).toBe(0.0001);
  });
});
