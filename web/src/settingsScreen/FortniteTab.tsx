import { Info, Rocket, ShieldCheck } from 'lucide-react';
import { SwitchStack } from './controls';
import type { TabProps } from './tabProps';

export function FortniteTab({ settings, setFortniteSetting }: TabProps) {
  const { fortnite } = settings;
  return (
    <>
      <div className="fortnite-banner">
        <Rocket />
        <div>
          <p className="eyebrow">SAFE EXTERNAL MODE</p>
          <h2>Fortnite Mode</h2>
          <p>No injection, memory reading, gameplay automation, anti-cheat interaction, or in-game overlay.</p>
        </div>
        <ShieldCheck />
      </div>
      <SwitchStack
        rows={[
          {
            label: 'Enable Fortnite detection',
            description: 'Checks normal local process information only.',
            checked: fortnite.enabled,
            onChange: (enabled) => setFortniteSetting({ enabled }),
          },
          {
            label: 'Show companion apps only',
            description: 'Uses the executable allowlist below while Fortnite is running.',
            checked: fortnite.companionOnly,
            onChange: (companionOnly) => setFortniteSetting({ companionOnly }),
            disabled: !fortnite.enabled,
          },
          {
            label: 'Lightweight effects profile',
            description: 'Reduces particles and animation cost while Fortnite is active.',
            checked: fortnite.reduceEffects,
            onChange: (reduceEffects) => setFortniteSetting({ reduceEffects }),
            disabled: !fortnite.enabled,
          },
        ]}
      />
      <div className="companion-list">
        <span className="control-label">COMPANION EXECUTABLES</span>
        {fortnite.companionApps.map((app, index) => (
          <div key={`${index}:${app}`}>
            <i />
            {app}
          </div>
        ))}
      </div>
      <div className="info-callout">
        <Info size={18} />
        <div>
          <strong>Borderless-windowed mode is most reliable</strong>
          <p>
            Exclusive fullscreen can prevent any normal external desktop switcher from appearing above the game. Zorvane
            remains a separate Windows app.
          </p>
        </div>
      </div>
    </>
  );
}
