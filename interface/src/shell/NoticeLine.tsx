import { useEffect } from 'react';
import { getApp, useApp } from '../store';

export const NOTICE_MS = 7000;

/** The store's notice at the foot of the window, cleared 7 s after it was set. */
export function NoticeLine() {
  const notice = useApp((s) => s.notice);
  useEffect(() => {
    if (notice === null) return;
    const id = setTimeout(() => getApp().setNotice(null), NOTICE_MS);
    return () => clearTimeout(id);
  }, [notice]);
  // A repeated identical notice still restarts the wait: setNotice replaces it with a new string.
  return notice ? (
    <div className="notice-line" role="status" data-testid="notice">
      {notice}
    </div>
  ) : null;
}
