// The screens and dialogs the frame mounts, with the properties it hands each one. A slot draws
// nothing until its component is listed in `frameComponents`; a screen or dialog lands by adding
// its component there.
import type { ComponentType } from 'react';
import { RadialLauncher } from '../launcher/RadialLauncher';
import { AdvancedViewGuide } from '../tessal/AdvancedViewGuide';
import { QuickActionsDialog } from '../tessal/QuickActionsDialog';
import { TessalView } from '../tessal/TessalView';
import { FavoritesScreen } from '../screens/favorites/FavoritesScreen';
import { WorkspacesScreen } from '../screens/workspaces/WorkspacesScreen';
import { OnScreenKeyboard } from '../screens/keyboard/OnScreenKeyboard';
import { SettingsScreen } from '../settingsScreen/SettingsScreen';
import { ControllerChordRecorder } from '../dialogs/ControllerChordRecorder';
import { HotkeyRecorder } from '../dialogs/HotkeyRecorder';
import { TutorialDialog } from '../dialogs/TutorialDialog';
import type {
  ControllerChordRecorderProps,
  FavoritesScreenProps,
  HotkeyRecorderProps,
  InPlaceProps,
  OnScreenKeyboardProps,
  QuickActionsDialogProps,
  RadialLauncherProps,
  SettingsScreenProps,
  TutorialDialogProps,
  WorkspacesScreenProps,
} from './slotProps';

export type * from './slotProps';

export interface FrameComponents {
  RadialLauncher?: ComponentType<RadialLauncherProps>;
  TessalView?: ComponentType<InPlaceProps>;
  FavoritesScreen?: ComponentType<FavoritesScreenProps>;
  WorkspacesScreen?: ComponentType<WorkspacesScreenProps>;
  SettingsScreen?: ComponentType<SettingsScreenProps>;
  AdvancedViewGuide?: ComponentType<InPlaceProps>;
  QuickActionsDialog?: ComponentType<QuickActionsDialogProps>;
  HotkeyRecorder?: ComponentType<HotkeyRecorderProps>;
  OnScreenKeyboard?: ComponentType<OnScreenKeyboardProps>;
  ControllerChordRecorder?: ComponentType<ControllerChordRecorderProps>;
  TutorialDialog?: ComponentType<TutorialDialogProps>;
}

/** The screens and dialogs the frame places in its slots. */
export const frameComponents: FrameComponents = {
  RadialLauncher,
  SettingsScreen,
  TessalView,
  AdvancedViewGuide,
  QuickActionsDialog,
  FavoritesScreen,
  WorkspacesScreen,
  HotkeyRecorder,
  ControllerChordRecorder,
  TutorialDialog,
  OnScreenKeyboard,
};
