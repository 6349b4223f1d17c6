import { EyeOff, Lock, LockOpen } from 'lucide-react';
import type { TriggerProps } from './launcherProps';

export const logo = '/branding/zorvane-logo.png';

export function CompactTrigger(props: TriggerProps) {
  const { triggerLocked, hotkey } = props;
  return (
    <div className={`zorvane-trigger ${triggerLocked ? 'is-locked' : 'is-free'}`}>
      <div
        className="trigger-drag-ring"
        aria-hidden="true"
        title={triggerLocked ? 'Trigger position locked' : 'Drag the bright top grip to move the Zorvane trigger'}
      >
        <i />
        <b />
      </div>
      {triggerLocked ? null : (
        <span className="trigger-drag-handle" title="Drag to move Zorvane" data-zorvane-drag-region="" aria-hidden="true" />
      )}
      <button
        type="button"
        className="trigger-core"
        aria-label="Open Zorvane radial launcher"
        title={`Open launcher · ${hotkey}`}
        onClick={() => void props.onExpand()}
      >
        <img src={logo} alt="Zorvane" />
        <span className="trigger-caption">OPEN</span>
      </button>
      <button
        type="button"
        className="trigger-lock"
        aria-label={triggerLocked ? 'Unlock trigger position' : 'Lock trigger position'}
        title={triggerLocked ? 'Unlock position' : 'Lock position'}
        onClick={() => void props.onLock(!triggerLocked)}
      >
        {triggerLocked ? <Lock aria-hidden="true" /> : <LockOpen aria-hidden="true" />}
      </button>
      <button
        type="button"
        className="trigger-hide"
        aria-label="Hide Zorvane trigger"
        title={`Hide trigger · reopen with ${hotkey}`}
        onClick={() => void props.onTriggerHidden(true)}
      >
        <EyeOff aria-hidden="true" />
      </button>
      <span className="trigger-status" aria-hidden="true" />
    </div>
  );
}
