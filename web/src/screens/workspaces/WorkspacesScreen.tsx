import { Boxes, Keyboard, Play, Plus, Trash2, X } from 'lucide-react';
import { useMemo, useState } from 'react';
import { lastPathPart } from '../../bridge/paths';
import { trapFocus } from '../../input/focusTrap';
import { BindingChip } from '../favorites/BindingChip';
import type { WorkspacesScreenProps } from '../../frame/slotProps';
import type { Workspace } from '../../settings/defaults';
import type { WindowEntry } from '../../types';

/** The card's count line: singular for exactly one app, plural otherwise (none included). */
export function appCountText(count: number): string {
  return `${count} ${count === 1 ? 'application' : 'applications'}`;
}

/** The first four executables' file names, then a "+n more" tag for the rest. */
export function appTags(workspace: Workspace): string[] {
  const tags = workspace.apps.slice(0, 4).map((app) => lastPathPart(app.executable));
  if (workspace.apps.length > 4) tags.push(`+${workspace.apps.length - 4} more`);
  return tags;
}

/** The ticked windows still listed, in list order rather than the order they were ticked. */
export function chosenWindows(eligible: readonly WindowEntry[], picked: readonly string[]): WindowEntry[] {
  const ticked = new Set(picked);
  return eligible.filter((window) => ticked.has(window.hwnd));
}

export function WorkspacesScreen(props: WorkspacesScreenProps) {
  const { settings, windows } = props;
  const [builderOpen, setBuilderOpen] = useState(false);
  const [workspaceName, setWorkspaceName] = useState('');
  const [pickedHwnds, setPickedHwnds] = useState<string[]>([]);
  // A workspace stores program paths, so a window without one cannot join it.
  const eligibleWindows = useMemo(() => windows.filter((window) => window.processPath !== ''), [windows]);

  const toggle = (hwnd: string) =>
    setPickedHwnds((picked) => (picked.includes(hwnd) ? picked.filter((item) => item !== hwnd) : [...picked, hwnd]));
  const create = () => {
    const name = workspaceName.trim();
    const chosen = chosenWindows(eligibleWindows, pickedHwnds);
    if (name === '' || chosen.length === 0) return;
    props.onCreate(name, chosen);
    setWorkspaceName('');
    setPickedHwnds([]);
    setBuilderOpen(false);
  };

  return (
    <section className="screen collection-screen" aria-labelledby="workspaces-heading">
      <div className="screen-heading">
        <div>
          <p className="eyebrow">LAUNCH GROUPS</p>
          <h1 id="workspaces-heading">Workspaces</h1>
          <p>Launch saved groups without closing or rearranging unrelated applications.</p>
        </div>
        <button type="button" className="button primary" onClick={() => setBuilderOpen(true)}>
          <Plus size={17} />
          New workspace
        </button>
      </div>
      {settings.workspaces.length === 0 ? (
        <div className="branded-empty compact">
          <Boxes size={48} />
          <p className="eyebrow">NO GROUPS SAVED</p>
          <h2>Build your first launch group.</h2>
          <span>Choose currently open installed applications, name the group, and launch it whenever you need it.</span>
        </div>
      ) : (
        <div className="workspace-grid">
          {settings.workspaces.map((workspace, index) => (
            <article className="workspace-card" key={workspace.id}>
              <span className="workspace-index">0{index + 1}</span>
              <div className="workspace-heading">
                <span>
                  <Boxes size={22} />
                </span>
                <div>
                  <h2>{workspace.name}</h2>
                  <p>{appCountText(workspace.apps.length)}</p>
                </div>
              </div>
              <div className="workspace-apps">
                {appTags(workspace).map((tag, tagIndex) => (
                  <span key={tagIndex}>{tag}</span>
                ))}
              </div>
              <BindingChip shortcut={workspace.shortcut} name={workspace.name} onClear={() => props.onClearBind(workspace)} />
              <div className="card-buttons">
                <button type="button" className="button primary" onClick={() => props.onLaunch(workspace)}>
                  <Play size={15} />
                  Launch group
                </button>
                <button type="button" className="button ghost" onClick={() => props.onBind(workspace)}>
                  <Keyboard size={15} />
                  Bind
                </button>
                <button
                  type="button"
                  className="icon-button"
                  aria-label={`Delete ${workspace.name}`}
                  title="Delete workspace"
                  onClick={() => props.onDelete(workspace.id)}
                >
                  <Trash2 size={17} />
                </button>
              </div>
            </article>
          ))}
        </div>
      )}
      {builderOpen && (
        <div className="modal-backdrop" role="presentation" ref={trapFocus}>
          <section
            className="modal workspace-builder"
            role="dialog"
            aria-modal="true"
            aria-labelledby="workspace-builder-title"
            onKeyDown={(event) => {
              // Escape closes the builder alone, as it closes a recorder; the screen stays.
              if (event.key !== 'Escape' || event.ctrlKey || event.altKey || event.shiftKey || event.metaKey) return;
              event.preventDefault();
              setBuilderOpen(false);
            }}
          >
            <button
              type="button"
              className="icon-button modal-close"
              aria-label="Close workspace builder"
              onClick={() => setBuilderOpen(false)}
            >
              <X size={18} />
            </button>
            <p className="eyebrow">NEW LAUNCH GROUP</p>
            <h2 id="workspace-builder-title">Create Workspace</h2>
            <label className="field-label">
              Workspace name
              <input
                autoFocus
                type="text"
                value={workspaceName}
                maxLength={64}
                placeholder="Streaming setup"
                onChange={(event) => setWorkspaceName(event.target.value)}
              />
            </label>
            <fieldset>
              <legend>Include open applications</legend>
              <div className="workspace-picker">
                {eligibleWindows.map((window) => {
                  const picked = pickedHwnds.includes(window.hwnd);
                  return (
                    <button
                      type="button"
                      role="checkbox"
                      aria-checked={picked}
                      className={picked ? 'picked' : undefined}
                      key={window.hwnd}
                      onClick={() => toggle(window.hwnd)}
                    >
                      <span>{window.iconDataUrl ? <img src={window.iconDataUrl} alt="" /> : <Boxes size={18} />}</span>
                      <div>
                        <strong>{window.executable}</strong>
                        <small>{window.title}</small>
                      </div>
                      <i />
                    </button>
                  );
                })}
              </div>
            </fieldset>
            <div className="modal-actions">
              <button type="button" className="button ghost" onClick={() => setBuilderOpen(false)}>
                Cancel
              </button>
              <button
                type="button"
                className="button primary"
                disabled={workspaceName.trim() === '' || pickedHwnds.length === 0}
                onClick={create}
              >
                Create workspace
              </button>
            </div>
          </section>
        </div>
      )}
    </section>
  );
}
