import { Check, Keyboard, LocateFixed, MonitorCog, Sparkles } from 'lucide-react';
import { ActionRow, onRadioGroupKeyDown, radioTabIndex, SectionTitle, SegmentedSelect, SwitchStack } from './controls';
import type { TabProps } from './tabProps';

const dockEdges = [
  { value: 'bottom', label: 'Bottom' },
  { value: 'top', label: 'Top' },
  { value: 'left', label: 'Left' },
  { value: 'right', label: 'Right' },
];
const dockSizes = [
  { value: 'small', label: 'Small' },
  { value: 'medium', label: 'Medium' },
  { value: 'large', label: 'Large' },
];
const filters = [
  { value: 'all', label: 'All apps' },
  { value: 'favorites', label: 'Favorites' },
  { value: 'companion', label: 'Companions' },
];
const sortings = [
  { value: 'recent', label: 'Recent' },
  { value: 'application', label: 'Application' },
  { value: 'title', label: 'Title' },
  { value: 'favorites', label: 'Favorites first' },
];

export function GeneralTab(props: TabProps) {
  const { settings, monitors, setSetting, settingSwitch } = props;
  return (
    <>
      <SectionTitle
        icon={Keyboard}
        title="Shortcut & switching"
        text="A new binding is registered before the old one is released."
      />
      <div className="setting-card hotkey-setting">
        <div>
          <span className="control-label">GLOBAL LAUNCHER SHORTCUT</span>
          <kbd>{settings.hotkey}</kbd>
          <small>{settings.hotkeyEnabled ? 'REGISTERED ON STARTUP' : 'EMERGENCY DISABLED'}</small>
        </div>
        <button type="button" className="button primary" onClick={() => void props.onBindHotkey()}>
          <Keyboard size={15} /> Bind shortcut
        </button>
      </div>
      <SwitchStack
        rows={[
          {
            label: 'Global shortcut enabled',
            description: 'Tray controls can always restore or reset the binding.',
            checked: settings.hotkeyEnabled,
            onChange: (enabled) => void props.onHotkeyEnabled(enabled),
          },
          settingSwitch(
            'holdToSwitch',
            'Hold-to-switch mode',
            'Hold the shortcut to open, navigate, then release to confirm.',
          ),
          settingSwitch(
            'doubleTapPrevious',
            'Double-tap previous app',
            'Double-tap the Tessal shortcut within 320 ms.',
          ),
        ]}
      />
      <SectionTitle
        icon={Sparkles}
        title="Radial quick launcher"
        text="Control the movable Zorvane logo and the floating app wheel opened by your hotkey."
      />
      <SegmentedSelect
        label="Dock edge"
        value={settings.dockEdge}
        options={dockEdges}
        onChange={(value) => setSetting('dockEdge', value)}
      />
      <SegmentedSelect
        label="Compact orb size"
        value={settings.dockSize}
        options={dockSizes}
        onChange={(value) => setSetting('dockSize', value)}
      />
      <SwitchStack
        rows={[
          {
            label: 'Show movable Zorvane logo',
            description: 'Turn this off for a hotkey-only launcher. The tray icon remains available.',
            checked: !settings.triggerHidden,
            onChange: (shown) => void props.onTriggerHidden(!shown),
          },
          {
            label: 'Lock Zorvane logo position',
            description: 'Unlock it, then drag the glowing outer ring to place it anywhere.',
            checked: settings.triggerLocked,
            onChange: (locked) => void props.onTriggerLocked(locked),
          },
          settingSwitch(
            'dockPersistent',
            'Return to compact logo',
            'After launching or switching, collapse back to the logo unless it is hidden.',
          ),
          settingSwitch(
            'dockAutoCollapse',
            'Auto-collapse when switching away (optional)',
            'Off is recommended. Turn this on only if you want Zorvane to fold whenever another window takes focus.',
          ),
        ]}
      />
      <ActionRow actions={[{ icon: LocateFixed, label: 'Reset logo position', onClick: () => void props.onResetTriggerPosition() }]} />
      <SectionTitle icon={MonitorCog} title="Startup & monitor" text="Choose where the Tessal materializes." />
      <SwitchStack
        rows={[
          {
            label: 'Launch with Windows',
            description: 'Starts quietly in the background with keyboard and controller shortcuts ready.',
            checked: settings.launchAtStartup,
            onChange: (enabled) => void props.onAutostart(enabled),
          },
          settingSwitch(
            'openOnCursorMonitor',
            'Open on monitor containing cursor',
            'Overrides the fixed Tessal monitor below.',
          ),
        ]}
      />
      {settings.openOnCursorMonitor ? null : (
        <div className="monitor-picker" role="radiogroup" aria-label="Tessal monitor" onKeyDown={onRadioGroupKeyDown}>
          {monitors.map((monitor, index) => {
            const selected = settings.tessalMonitor === monitor.id;
            return (
              <button
                key={monitor.id}
                type="button"
                role="radio"
                aria-checked={selected}
                tabIndex={radioTabIndex(selected, index, monitors.some((other) => other.id === settings.tessalMonitor))}
                className={selected ? 'active' : undefined}
                onClick={() => setSetting('tessalMonitor', monitor.id)}
              >
                <MonitorCog size={20} />
                <span>
                  <strong>{monitor.name}</strong>
                  <small>{`${monitor.width}×${monitor.height}`}</small>
                </span>
                {selected ? <Check size={16} /> : null}
              </button>
            );
          })}
        </div>
      )}
      <SegmentedSelect
        label="Default Tessal filter"
        value={settings.defaultFilter}
        options={filters}
        onChange={(value) => setSetting('defaultFilter', value)}
      />
      <SegmentedSelect
        label="Window sorting"
        value={settings.sortBy}
        options={sortings}
        onChange={(value) => setSetting('sortBy', value)}
      />
    </>
  );
}
