import { Gamepad2 } from 'lucide-react';
import type { StatusProps } from './launcherProps';

export function StatusStrip({ controllerReady, controllerShortcut }: StatusProps) {
  return (
    <div className="radial-status-strip">
      <span>
        <kbd>← →</kbd> ROTATE
      </span>
      <span>
        <kbd>ENTER</kbd> OPEN
      </span>
      <span>
        <kbd>ESC</kbd> BACK
      </span>
      {controllerReady ? (
        <span className="radial-controller">
          <Gamepad2 aria-hidden="true" />
          {controllerShortcut}
          {' · A SELECT · B COLLAPSE'}
        </span>
      ) : null}
    </div>
  );
}
