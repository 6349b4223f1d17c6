import { ChevronLeft, ChevronRight } from 'lucide-react';
import type { RotateProps } from './launcherProps';
import { stopPress } from './orbitEvents';

/** `covered`: a category panel lies over the buttons, so they take neither the focus nor a press. */
export function RotateSteppers({ onRotate, covered }: RotateProps & { covered: boolean }) {
  return (
    <div className="radial-steppers" onPointerDown={stopPress} inert={covered}>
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
