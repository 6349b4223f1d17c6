import { ChevronLeft, ChevronRight } from 'lucide-react';
import type { RotateProps } from './launcherProps';
import { stopPress } from './orbitEvents';

export function RotateSteppers({ onRotate }: RotateProps) {
  return (
    <div className="radial-steppers" onPointerDown={stopPress}>
      <button type="button" aria-label="Rotate counter-clockwise" onClick={() => void onRotate(-1)}>
        <ChevronLeft aria-hidden="true" />
      </button>
      <span>ROTATE</span>
      <button type="button" aria-label="Rotate clockwise" onClick={() => void onRotate(1)}>
        <ChevronRight aria-hidden="true" />
      </button>
    </div>
  );
}
