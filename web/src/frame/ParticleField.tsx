import { useMemo, type CSSProperties } from 'react';

const countByDensity: Record<string, number> = { off: 0, low: 12, medium: 24, high: 42 };

function particleCount(density: string, reduced: boolean): number {
  return reduced || !Object.hasOwn(countByDensity, density) ? 0 : countByDensity[density];
}

interface Particle {
  style: CSSProperties;
  purple: boolean;
}

/** Spread by fixed strides so the field looks scattered yet renders the same every time. */
function buildParticles(count: number): Particle[] {
  return Array.from({ length: count }, (_, i) => {
    const size = `${1 + (i % 3)}px`;
    return {
      style: {
        left: `${(i * 37 + 11) % 100}%`,
        top: `${(i * 61 + 17) % 100}%`,
        width: size,
        height: size,
        animationDelay: `${-(i % 9) * 0.8}s`,
        animationDuration: `${5 + (i % 7)}s`,
      },
      purple: i % 3 === 0,
    };
  });
}

export function ParticleField({ density, reduced }: { density: string; reduced: boolean }) {
  const count = particleCount(density, reduced);
  const particles = useMemo(() => buildParticles(count), [count]);
  return (
    <div className="particle-field" aria-hidden="true">
      {particles.map((particle, i) => (
        <i key={i} className={particle.purple ? 'purple' : undefined} style={particle.style} />
      ))}
    </div>
  );
}
