import { Check, Sparkles } from 'lucide-react';
import { percentText } from './settingsText';
import { SectionTitle, SegmentedSelect, SliderCard, SwitchStack } from './controls';
import type { TabProps } from './tabProps';

export const themeChoices = [
  { id: 'neon', name: 'Zorvane Neon', description: 'Purple, reactor green, and cinematic black.' },
  { id: 'void', name: 'Zorvane Void', description: 'Darker, quieter, and deliberately restrained.' },
  { id: 'reactor', name: 'Zorvane Reactor', description: 'Brighter energy trails and charged selection.' },
] as const;

const densities = [
  { value: 'off', label: 'Off' },
  { value: 'low', label: 'Low' },
  { value: 'medium', label: 'Medium' },
  { value: 'high', label: 'High' },
];
const qualities = [
  { value: 'low', label: 'Efficient' },
  { value: 'medium', label: 'Balanced' },
  { value: 'high', label: 'Cinematic' },
];

export function AppearanceTab({ settings, setSetting, settingSwitch }: TabProps) {
  return (
    <>
      <SectionTitle
        icon={Sparkles}
        title="Zorvane energy profile"
        text="Themes reshape lighting, particles, borders, motion, and sound color."
      />
      <div className="theme-grid">
        {themeChoices.map((theme) => {
          const active = settings.theme === theme.id;
          return (
            <button
              key={theme.id}
              type="button"
              className={`theme-card theme-${theme.id}${active ? ' active' : ''}`}
              onClick={() => setSetting('theme', theme.id)}
            >
              <span className="theme-swatch" />
              <strong>{theme.name}</strong>
              <small>{theme.description}</small>
              {active ? (
                <em>
                  <Check size={12} /> ACTIVE
                </em>
              ) : null}
            </button>
          );
        })}
      </div>
      <SegmentedSelect
        label="Particle density"
        value={settings.particleDensity}
        options={densities}
        onChange={(value) => setSetting('particleDensity', value)}
      />
      <SegmentedSelect
        label="Animation quality"
        value={settings.animationQuality}
        options={qualities}
        onChange={(value) => setSetting('animationQuality', value)}
      />
      <SliderCard
        name="Animation intensity"
        shown={percentText(settings.animationIntensity)}
        min="0"
        max="1"
        step="0.05"
        value={settings.animationIntensity}
        onInput={(value) => setSetting('animationIntensity', value)}
      />
      <SwitchStack
        rows={[
          settingSwitch('reducedMotion', 'Reduced motion', 'Removes card travel, tilt, particles, and energy sweeps.'),
          settingSwitch('highContrast', 'High contrast', 'Strengthens text, outlines, status badges, and focus rings.'),
        ]}
      />
    </>
  );
}
