import { AppWindow, ChevronLeft, Crosshair, Minus, X } from 'lucide-react';

const logo = '/branding/zorvane-logo.png';

export interface TitleBarProps {
  location: string;
  fortniteProfile: boolean;
  onBack: () => void;
  onMinimize: () => void;
  onHide: () => void;
  onClose: () => void;
}

/**
 * The whole bar is the window's drag region; the brand block and pills let presses through to it,
 * while the window controls stay ordinary buttons.
 */
export function TitleBar({ location, fortniteProfile, onBack, onMinimize, onHide, onClose }: TitleBarProps) {
  return (
    <header className="titlebar" data-controller-ignore="true" data-zorvane-drag-region="">
      <div className="title-brand" data-zorvane-drag-region="">
        <button
          type="button"
          className="header-back-button"
          aria-label="Back to previous Zorvane page"
          title="Back (Esc / Alt + Left / B / Circle)"
          onClick={() => onBack()}
        >
          <ChevronLeft size={18} />
        </button>
        <img src={logo} alt="" />
        <div data-zorvane-drag-region="">
          <strong>ZORVANE KALVERO</strong>
          <span>{location}</span>
        </div>
      </div>
      <div className="runtime-pills" data-zorvane-drag-region="">
        {fortniteProfile ? (
          <span className="fortnite-pill">
            <Crosshair size={12} /> FORTNITE PROFILE
          </span>
        ) : null}
        <span className="local-pill">
          <i /> LOCAL ONLY
        </span>
      </div>
      <div className="window-controls">
        <button type="button" aria-label="Minimize Tessal" title="Minimize" onClick={() => onMinimize()}>
          <Minus size={16} />
        </button>
        <button type="button" aria-label="Hide Tessal to tray" title="Hide to tray" onClick={() => onHide()}>
          <AppWindow size={14} />
        </button>
        <button type="button" className="close" aria-label="Close Tessal and return" title="Cancel and return" onClick={() => onClose()}>
          <X size={16} />
        </button>
      </div>
    </header>
  );
}
