import { CircleCheck, CircleX, Info, TriangleAlert, X, type LucideIcon } from 'lucide-react';
import type { Toast } from '../app/types';

const toneIcons: Record<string, LucideIcon> = {
  success: CircleCheck,
  error: CircleX,
  warning: TriangleAlert,
  info: Info,
};

function ToneIcon({ tone }: { tone: string }) {
  const Icon = Object.hasOwn(toneIcons, tone) ? toneIcons[tone] : undefined;
  return <span>{Icon ? <Icon /> : null}</span>;
}

/** The region stays mounted while empty so that screen readers announce each new toast. */
export function ToastStack({ toasts, dismiss }: { toasts: readonly Toast[]; dismiss: (id: number) => void }) {
  return (
    <div className="toast-region" role="region" aria-label="Notifications" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast ${toast.tone}`}>
          <ToneIcon tone={toast.tone} />
          <div>
            <strong>{toast.title}</strong>
            <p>{toast.message}</p>
          </div>
          <button type="button" aria-label="Dismiss notification" onClick={() => dismiss(toast.id)}>
            <X size={14} />
          </button>
        </div>
      ))}
    </div>
  );
}
