// The building blocks every settings tab is made of.
import type { LucideIcon } from 'lucide-react';
import type { KeyboardEvent, ReactNode } from 'react';

const radioSteps: Record<string, number> = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 };

/**
 * The arrow keys of a radio group: they move to the next or previous choice, round the ends, and
 * choose it, as a group of radio buttons does. Only the chosen one is a Tab stop.
 */
export function onRadioGroupKeyDown(event: KeyboardEvent<HTMLElement>) {
  const step = radioSteps[event.key];
  if (step === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
  const radios = [...event.currentTarget.querySelectorAll<HTMLButtonElement>('[role="radio"]:not(:disabled)')];
  const at = radios.indexOf(document.activeElement as HTMLButtonElement);
  if (at < 0) return;
  event.preventDefault();
  event.stopPropagation();
  const next = radios[(at + step + radios.length) % radios.length];
  next.focus();
  next.click();
}

/** The Tab stop of a radio: the chosen one, or the first when none is chosen. */
export const radioTabIndex = (selected: boolean, index: number, anySelected: boolean) => (selected || (!anySelected && index === 0) ? 0 : -1);

export interface ToggleSwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  description?: string;
  disabled?: boolean;
}

export function ToggleSwitch({ checked, onChange, label, description, disabled }: ToggleSwitchProps) {
  return (
    <button
      type="button"
      className={checked ? 'zorvane-toggle is-on' : 'zorvane-toggle'}
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span className="toggle-copy">
        <strong>{label}</strong>
        {description ? <small>{description}</small> : null}
      </span>
      <span className="toggle-track" aria-hidden="true">
        <span className="toggle-energy" />
        <i />
      </span>
      <b>{checked ? 'ON' : 'OFF'}</b>
    </button>
  );
}

export interface SegmentOption {
  value: string;
  label: string;
  detail?: string;
}

export interface SegmentedSelectProps {
  value: string;
  options: readonly SegmentOption[];
  onChange: (value: string) => void;
  label: string;
}

export function SegmentedSelect({ value, options, onChange, label }: SegmentedSelectProps) {
  return (
    <div className="setting-control">
      <span className="control-label">{label}</span>
      <div className="segments" role="radiogroup" aria-label={label} onKeyDown={onRadioGroupKeyDown}>
        {options.map((option, index) => {
          const selected = option.value === value;
          return (
            <button
              key={option.value}
              type="button"
              role="radio"
              aria-checked={selected}
              tabIndex={radioTabIndex(selected, index, options.some((other) => other.value === value))}
              className={selected ? 'active' : undefined}
              onClick={() => onChange(option.value)}
            >
              <strong>{option.label}</strong>
              {option.detail ? <small>{option.detail}</small> : null}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function SectionTitle({ icon: Icon, title, text, children }: { icon: LucideIcon; title: string; text: string; children?: ReactNode }) {
  return (
    <div className="settings-section-title">
      <Icon />
      <div>
        <h2>{title}</h2>
        <p>{text}</p>
      </div>
      {children}
    </div>
  );
}

export interface SwitchRow {
  label: string;
  description: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}

export function SwitchStack({ rows }: { rows: readonly SwitchRow[] }) {
  return (
    <div className="toggle-stack">
      {rows.map((row) => (
        <ToggleSwitch key={row.label} {...row} />
      ))}
    </div>
  );
}

export interface SliderCardProps {
  name: string;
  icon?: LucideIcon;
  shown: string;
  min: string;
  max: string;
  step: string;
  value: number;
  disabled?: boolean;
  onInput: (value: number) => void;
}

export function SliderCard({ name, icon: Icon, shown, min, max, step, value, disabled, onInput }: SliderCardProps) {
  return (
    <label className="range-control">
      <span>
        <strong>
          {Icon ? <Icon size={16} /> : null}
          {name}
        </strong>
        <small>{shown}</small>
      </span>
      <input
        type="range"
        min={min}
        max={max}
        step={step}
        value={value}
        disabled={disabled}
        onChange={(event) => onInput(Number(event.currentTarget.value))}
      />
    </label>
  );
}

export interface ActionButton {
  icon: LucideIcon;
  label: string;
  onClick: () => void;
}

export function ActionRow({ actions }: { actions: readonly ActionButton[] }) {
  return (
    <div className="about-actions">
      {actions.map(({ icon: Icon, label, onClick }) => (
        <button key={label} type="button" className="button ghost" onClick={onClick}>
          <Icon size={15} /> {label}
        </button>
      ))}
    </div>
  );
}
