import { Gamepad2, Info, Keyboard, Palette, Rocket, type LucideIcon } from 'lucide-react';
import type { ComponentType } from 'react';
import type { SettingsTab } from '../app/types';
import type { SettingsScreenProps } from '../frame/slotProps';
import { frontendVersion } from '../version';
import { AboutTab } from './AboutTab';
import { AppearanceTab } from './AppearanceTab';
import { AudioTab } from './AudioTab';
import { FortniteTab } from './FortniteTab';
import { GeneralTab } from './GeneralTab';
import type { TabProps } from './tabProps';

interface TabRow {
  id: SettingsTab;
  label: string;
  icon: LucideIcon;
  content: ComponentType<TabProps>;
}

export const settingsTabs: readonly TabRow[] = [
  { id: 'general', label: 'General & Input', icon: Keyboard, content: GeneralTab },
  { id: 'appearance', label: 'Appearance', icon: Palette, content: AppearanceTab },
  { id: 'audio', label: 'Audio & Controller', icon: Gamepad2, content: AudioTab },
  { id: 'fortnite', label: 'Fortnite Mode', icon: Rocket, content: FortniteTab },
  { id: 'about', label: 'About & Updates', icon: Info, content: AboutTab },
];

export function SettingsScreen(props: SettingsScreenProps) {
  const { initialTab, onTab, updateSettings } = props;
  const setSetting: TabProps['setSetting'] = (key, value) => updateSettings((settings) => ({ ...settings, [key]: value }));
  const tabProps: TabProps = {
    ...props,
    setSetting,
    settingSwitch: (key, label, description, disabled) => ({
      label,
      description,
      checked: props.settings[key],
      onChange: (value) => setSetting(key, value),
      disabled,
    }),
    setFortniteSetting: (partial) =>
      updateSettings((settings) => ({ ...settings, fortnite: { ...settings.fortnite, ...partial } })),
  };
  const Content = settingsTabs.find((tab) => tab.id === initialTab)?.content;
  return (
    <section className="screen settings-screen" aria-labelledby="settings-heading">
      <div className="screen-heading">
        <div>
          <p className="eyebrow">TESSAL CONFIGURATION</p>
          <h1 id="settings-heading">Settings</h1>
          <p>Every change is stored locally with atomic writes.</p>
        </div>
        <span className="version-chip">
          ZORVANE BUILD <strong>v{frontendVersion}</strong>
        </span>
      </div>
      <div className="settings-layout">
        <nav className="settings-tabs" aria-label="Settings sections">
          {settingsTabs.map(({ id, label, icon: Icon }) => {
            const shown = id === initialTab;
            return (
              <button
                key={id}
                type="button"
                className={shown ? 'active' : undefined}
                aria-current={shown ? 'page' : undefined}
                onClick={() => void onTab(id)}
              >
                <Icon size={16} />
                <span>{label}</span>
              </button>
            );
          })}
        </nav>
        <div className="settings-content">{Content ? <Content {...tabProps} /> : null}</div>
      </div>
    </section>
  );
}
