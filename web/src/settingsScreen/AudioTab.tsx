import { AudioLines, Gamepad2, Gauge, Info, Play, Volume2 } from 'lucide-react';
import { controllerChordLabel } from '../input/controllerChords';
import { SectionTitle, SliderCard, SwitchStack } from './controls';
import type { TabProps } from './tabProps';
import { controllerDiagnosticsCells, percentText } from './settingsText';

export function AudioTab(props: TabProps) {
  const { settings, setSetting, settingSwitch, controllerDiagnostics: status } = props;
  const soundOff = !settings.soundEnabled;
  const controllerOff = !settings.controllerEnabled;
  const chordLabel = controllerChordLabel(settings.controllerSummonBinding);
  const testResult = status?.lastTestResult;
  const controllerMap = [
    ['LS / D-PAD / LB / RB', 'Navigate while open'],
    [chordLabel, 'Toggle Zorvane'],
    ['A / CROSS', 'Open'],
    ['B / CIRCLE', 'Collapse or minimize the non-Fortnite app just opened'],
    ['X / SQUARE', 'Quick actions while open'],
    ['MENU', 'Settings only while open'],
  ];
  return (
    <>
      <SectionTitle
        icon={AudioLines}
        title="Audio feedback"
        text="Short synthesized cues; no looping track unless ambient sound is enabled."
      >
        <button type="button" className="button ghost" onClick={() => void props.onTestSound()}>
          <Play size={14} /> Test sound
        </button>
      </SectionTitle>
      <SwitchStack
        rows={[
          settingSwitch('soundEnabled', 'Master sound', 'Instantly disables all Tessal audio.'),
          settingSwitch('ambientSound', 'Subtle ambient hum', 'Runs only while the Tessal is visible.', soundOff),
        ]}
      />
      <SliderCard
        name="Master volume"
        icon={Volume2}
        shown={percentText(settings.soundVolume)}
        min="0"
        max="1"
        step="0.05"
        value={settings.soundVolume}
        disabled={soundOff}
        onInput={(value) => setSetting('soundVolume', value)}
      />
      <SectionTitle
        icon={Gamepad2}
        title="Controller"
        text="Xbox-compatible controllers use the browser Gamepad API and reconnect automatically."
      />
      <SwitchStack
        rows={[
          settingSwitch(
            'controllerEnabled',
            'Controller navigation',
            'Navigation is active only while Zorvane is open; normal gameplay inputs are ignored while it is compact or hidden.',
          ),
          settingSwitch(
            'controllerHaptics',
            'Subtle selection vibration',
            'Used only when the connected controller exposes vibration.',
            controllerOff,
          ),
          settingSwitch(
            'controllerSummon',
            'Controller summon chord',
            'Only the saved Options/Menu two-button chord can toggle Zorvane from the background.',
            controllerOff,
          ),
        ]}
      />
      <div className="setting-card controller-binding-setting">
        <div>
          <span className="control-label">CONTROLLER OPEN / CLOSE SHORTCUT</span>
          <kbd>{chordLabel}</kbd>
          <small>SINGLE BUTTONS NEVER SUMMON ZORVANE</small>
        </div>
        <button type="button" className="button primary" disabled={controllerOff} onClick={() => void props.onBindController()}>
          <Gamepad2 size={15} /> Bind controller
        </button>
      </div>
      <div className="controller-diagnostics-panel" aria-live="polite">
        <SectionTitle
          icon={Gauge}
          title="Controller shortcut diagnostics"
          text="Shows which Windows input backend can actually detect the saved global chord."
        >
          <button
            type="button"
            className="button ghost"
            disabled={controllerOff}
            onClick={() => void props.onTestControllerShortcut()}
          >
            <Play size={14} /> Test shortcut
          </button>
        </SectionTitle>
        <div className="diagnostics-grid">
          {controllerDiagnosticsCells(status).map((cell) => (
            <span key={cell.label}>
              <small>{cell.label}</small>
              <strong>{cell.value}</strong>
            </span>
          ))}
        </div>
        {typeof testResult === 'string' && testResult !== '' ? <p className="controller-test-result">{testResult}</p> : null}
        {status?.backend === 'WebView Gamepad API' ? (
          <p className="info-callout">
            <Info size={18} />
            <span>
              This controller is not exposed to XInput. Zorvane will use its WebView fallback; test hidden/background
              behavior before relying on it in a game.
            </span>
          </p>
        ) : null}
      </div>
      <SliderCard
        name="Stick dead zone"
        shown={percentText(settings.controllerDeadzone)}
        min="0.2"
        max="0.9"
        step="0.05"
        value={settings.controllerDeadzone}
        disabled={controllerOff}
        onInput={(value) => setSetting('controllerDeadzone', value)}
      />
      <SliderCard
        name="Held-navigation repeat"
        shown={`${settings.controllerRepeatMs} ms`}
        min="120"
        max="800"
        step="20"
        value={settings.controllerRepeatMs}
        disabled={controllerOff}
        onInput={(value) => setSetting('controllerRepeatMs', value)}
      />
      <div className="controller-map">
        {controllerMap.map(([key, text]) => (
          <span key={text}>
            <kbd>{key}</kbd> {text}
          </span>
        ))}
      </div>
    </>
  );
}
