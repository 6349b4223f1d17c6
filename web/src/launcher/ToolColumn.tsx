import type { FocusEvent } from 'react';
import { useRef } from 'react';
import { stopPress } from './orbitEvents';
import type { Tool } from './tools';

interface Props {
  tools: readonly Tool[];
  /** The id of the tool pointed at or focused, or null. */
  onHint: (id: string | null) => void;
}

/** The column of labelled tool buttons beside the wheel; pointing at or focusing one shows its hint. */
export function ToolColumn({ tools, onHint }: Props) {
  const column = useRef<HTMLDivElement | null>(null);
  const hintFrom = (target: EventTarget | null) => {
    const button = (target as HTMLElement | null)?.closest?.('.radial-tool-labeled');
    if (button) onHint(button.getAttribute('data-tool'));
  };
  const onBlur = (event: FocusEvent) => {
    if (!column.current?.contains(event.relatedTarget as Node | null)) onHint(null);
  };
  return (
    <div
      className="radial-tools"
      ref={column}
      data-controller-group="orbit-tools"
      onPointerDown={stopPress}
      onPointerOver={(event) => hintFrom(event.target)}
      onPointerLeave={() => onHint(null)}
      onFocus={(event) => hintFrom(event.target)}
      onBlur={onBlur}
    >
      {tools.map((tool) => (
        <button
          type="button"
          key={tool.id}
          className={`radial-tool radial-tool-labeled${tool.active ? ' active' : ''}`}
          data-tool={tool.id}
          data-label={tool.label}
          data-description={tool.description}
          title={tool.tooltip}
          aria-label={tool.ariaLabel ?? tool.label}
          onClick={tool.onClick}
        >
          <tool.glyph aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}

/** The hint of the tool that is shown, saying what its button says now. */
export function ToolHintBox({ tool }: { tool: Tool | undefined }) {
  if (!tool) return null;
  return (
    <aside className="radial-tool-hint" aria-live="polite">
      <strong>{tool.label}</strong>
      <span>{tool.description}</span>
    </aside>
  );
}
