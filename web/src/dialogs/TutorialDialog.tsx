import { ArrowLeft, ArrowRight, Gamepad2, Keyboard, Layers, MousePointer2, Sparkles } from 'lucide-react';
import { trapFocus } from '../input/focusTrap';
import { useState, type ReactNode } from 'react';
import type { TutorialDialogProps } from '../frame/slotProps';

const logo = '/branding/zorvane-logo.png';

interface TutorialStep {
  icon: ReactNode;
  eyebrow: string;
  title: string;
  body: string;
}

// Step 2 names the default shortcut on purpose: the tutorial teaches the shipped binding.
export const tutorialSteps: readonly TutorialStep[] = [
  {
    icon: <Sparkles />,
    eyebrow: 'WELCOME TO ZORVANE',
    title: 'Your taskbar, now in orbit.',
    body: 'The compact Zorvane orb lives at your chosen screen edge and expands into rotating rings for running apps, pinned shortcuts, workspaces, and companions.',
  },
  {
    icon: <Keyboard />,
    eyebrow: 'INSTANT ACCESS',
    title: 'Press Ctrl + Alt + Space.',
    body: 'The configurable global shortcut toggles the compact orb and expanded launcher. Escape or controller B folds it back without interrupting your current app.',
  },
  {
    icon: <MousePointer2 />,
    eyebrow: 'ROTATE THE RING',
    title: 'Spin it with anything.',
    body: 'Mouse wheel, drag, arrows, A / D, controller stick, D-pad, or bumpers rotate the orbit. Every ring wraps continuously.',
  },
  {
    icon: <Layers />,
    eyebrow: 'HIGH FUNCTIONALITY',
    title: 'Launch, command, or go deeper.',
    body: 'A or Enter opens the selection, X shows window actions, Y changes rings, and Full Tessal opens live previews and advanced controls.',
  },
];

/** The four-step introduction; it starts at step 1 each time it is mounted. */
export function TutorialDialog({ onFinish, onClose }: TutorialDialogProps) {
  const [index, setIndex] = useState(0);
  const step = tutorialSteps[index];
  const last = index === tutorialSteps.length - 1;

  let left: ReactNode = <span />;
  if (index > 0) {
    left = (
      <button type="button" className="button ghost" onClick={() => setIndex(index - 1)}>
        <ArrowLeft size={15} /> Back
      </button>
    );
  } else if (onClose) {
    left = (
      <button type="button" className="button ghost" onClick={() => onClose()}>
        Close
      </button>
    );
  }

  return (
    <div className="modal-backdrop tutorial-backdrop" ref={trapFocus}>
      <section className="tutorial-modal" role="dialog" aria-modal="true" aria-labelledby="tutorial-title">
        <div className="tutorial-visual">
          <img src={logo} alt="Halvorn" />
          <span className="tutorial-icon">{step.icon}</span>
          <i className="orbit one" />
          <i className="orbit two" />
        </div>
        <div className="tutorial-copy">
          <span className="step-counter">
            0{index + 1} / 0{tutorialSteps.length}
          </span>
          <p className="eyebrow">{step.eyebrow}</p>
          <h2 id="tutorial-title">{step.title}</h2>
          <p>{step.body}</p>
          {index === 2 ? (
            <div className="tutorial-input-row">
              <kbd>
                <ArrowLeft size={14} /> <ArrowRight size={14} />
              </kbd>
              <kbd>A / D</kbd>
              <kbd>
                <Gamepad2 size={15} />
              </kbd>
            </div>
          ) : null}
          <div className="tutorial-progress">
            {tutorialSteps.map((entry, position) => (
              <i key={entry.eyebrow} className={position <= index ? 'active' : undefined} />
            ))}
          </div>
          <div className="tutorial-actions">
            {left}
            {last ? (
              <button type="button" className="button primary" onClick={() => onFinish()}>
                Open the Orbit <Sparkles size={15} />
              </button>
            ) : (
              <button type="button" className="button primary" onClick={() => setIndex(index + 1)}>
                Continue <ArrowRight size={15} />
              </button>
            )}
          </div>
        </div>
      </section>
    </div>
  );
}
