// What a running export is doing, shown beside its button once it has taken half a second: a quick
// export shows nothing but the button's own label.
import { useEffect, useState } from 'react';

export const PROGRESS_DELAY_MS = 500;

export function ExportProgress({ stage }: { stage: string | null }) {
  const [shown, setShown] = useState(false);
  const running = stage !== null;
  useEffect(() => {
    if (!running) return setShown(false);
    const timer = setTimeout(() => setShown(true), PROGRESS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [running]);
  if (!shown || stage === null) return null;
  return (
    <span className="export-progress" role="status">
      {stage}
    </span>
  );
}
