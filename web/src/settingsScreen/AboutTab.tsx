import { Accessibility, Download, FileDown, FileUp, Gauge, RefreshCw, ShieldCheck } from 'lucide-react';
import { frontendVersion } from '../version';
import { ActionRow, SectionTitle, SegmentedSelect } from './controls';
import type { TabProps } from './tabProps';
import { aboutDiagnosticsCells, releaseNotesText, updaterCardText } from './settingsText';

const channels = [
  { value: 'stable', label: 'Stable', detail: 'Normal tested releases' },
  { value: 'test', label: 'Updater test', detail: 'Temporary release used to verify updating' },
];

export function AboutTab(props: TabProps) {
  const { settings, updater, update, updateChecking, diagnostics } = props;
  const card = updaterCardText(updater, settings.updateChannel);
  return (
    <>
      <div className="about-hero">
        <img src="/branding/zorvane-logo.png" alt="Halvorn" />
        <div>
          <p className="eyebrow">HALVORN</p>
          <h2>
            Kalvero <span>v{frontendVersion}</span>
          </h2>
          <p>
            A local-first animated taskbar companion and cinematic window command tessal built with our own
            desktop shell, C++, React, and documented Windows APIs.
          </p>
        </div>
      </div>
      <SegmentedSelect
        label="Update channel"
        value={settings.updateChannel}
        options={channels}
        onChange={(channel) => void props.onUpdateChannel(channel)}
      />
      <div className="updater-card">
        <div className={card.ready ? 'updater-status ready' : 'updater-status unsigned'}>
          <Download />
          <div>
            <span className="control-label">SIGNED ZORVANE AUTO UPDATER</span>
            <h3>{card.headline}</h3>
            <p>{card.message}</p>
            <small className="updater-channel">{card.channel}</small>
          </div>
        </div>
        {update ? (
          <div className="update-available">
            <strong>v{update.version} is available</strong>
            <p>{releaseNotesText(update.notes)}</p>
            <button type="button" className="button primary" onClick={() => void props.onInstallUpdate()}>
              Install and restart
            </button>
          </div>
        ) : (
          <button type="button" className="button primary" disabled={updateChecking} onClick={() => void props.onCheckUpdate()}>
            <RefreshCw size={15} className={updateChecking ? 'spin' : undefined} /> {updateChecking ? 'Checking…' : 'Check now'}
          </button>
        )}
      </div>
      <SectionTitle
        icon={Gauge}
        title="Diagnostics"
        text="Local runtime data only. Paths and tokens are never included."
      >
        <button type="button" className="button ghost" onClick={() => void props.onRefreshDiagnostics()}>
          <RefreshCw size={14} /> Refresh
        </button>
      </SectionTitle>
      <div className="diagnostics-grid">
        {diagnostics ? (
          aboutDiagnosticsCells(diagnostics).map((cell) => (
            <span key={cell.label}>
              <small>{cell.label}</small>
              <strong>{cell.value}</strong>
            </span>
          ))
        ) : (
          <p>Run diagnostics to capture current local status.</p>
        )}
      </div>
      <ActionRow
        actions={[
          { icon: FileDown, label: 'Export settings', onClick: () => void props.onExport() },
          { icon: Gauge, label: 'Export diagnostics', onClick: () => void props.onExportDiagnostics() },
          { icon: FileUp, label: 'Import settings', onClick: () => void props.onImport() },
          { icon: Accessibility, label: 'Replay tutorial', onClick: () => void props.onReplayTutorial() },
        ]}
      />
      <div className="privacy-strip">
        <ShieldCheck />
        <p>
          <strong>Private by default.</strong> No account, telemetry, tracking, ads, or window-title collection outside
          this device.
        </p>
      </div>
    </>
  );
}
