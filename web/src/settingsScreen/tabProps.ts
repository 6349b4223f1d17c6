// What each tab of the settings screen receives; the screen and its tabs both read it from here.
import type { SettingsScreenProps } from '../frame/slotProps';
import type { AppSettings } from '../settings/defaults';
import type { SwitchRow } from './controls';

/** What a tab's content receives: the screen's properties and its two ways of editing the record. */
export interface TabProps extends SettingsScreenProps {
  setSetting: <K extends keyof AppSettings>(key: K, value: AppSettings[K]) => void;
  setFortniteSetting: (partial: Partial<AppSettings['fortnite']>) => void;
  /** A switch row that shows one on/off field of the record and writes it with `setSetting`. */
  settingSwitch: (key: BooleanKey, label: string, description: string, disabled?: boolean) => SwitchRow;
}

type BooleanKey = { [K in keyof AppSettings]: AppSettings[K] extends boolean ? K : never }[keyof AppSettings];
