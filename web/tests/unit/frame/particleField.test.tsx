import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { ParticleField } from '../../../src/frame/ParticleField';

const particles = (density: string, reduced = false) =>
  Array.from(render(<ParticleField density={density} reduced={reduced} />).container.querySelectorAll('.particle-field > i'));

describe('ParticleField', () => {
  it.each([
    ['off', 0],
    ['low', 12],
    ['medium', 24],
    ['high', 42],
    ['bogus', 0],
  ])('density %s draws %i particles', (density, count) => {
    expect(particles(density)).toHaveLength(count);
  });

  it('draws none with reduced motion, whatever the density', () => {
    expect(particles('high', true)).toHaveLength(0);
  });

  it('places each particle by its index', () => {
    const [first, , , , , fifth] = particles('high') as HTMLElement[];
    expect(first.className).toBe('purple');
    expect(first.style.cssText).toBe('left: 11%; top: 17%; width: 1px; height: 1px; animation-delay: 0s; animation-duration: 5s;');
    expect(fifth.className).toBe('');
    expect(fifth.style.cssText).toBe('left: 96%; top: 22%; width: 3px; height: 3px; animation-delay: -4s; animation-duration: 10s;');
  });

  it('hides the layer from assistive technology', () => {
    const { container } = render(<ParticleField density="low" reduced={false} />);
    expect(container.firstElementChild?.getAttribute('aria-hidden')).toBe('true');
  });
});
