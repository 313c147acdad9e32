import { useEffect } from 'react';
import { getApp, useApp } from '../store';

export const NOTICE_MS = 7000;

/** The store's notice at the foot of the window, cleared 7 s after the latest notice was set. */
export function NoticeLine() {
  const notice = useApp((s) => s.notice);
  const seq = useApp((s) => s.noticeSeq);
  useEffect(() => {
    if (notice === null) return;
    const id = setTimeout(() => getApp().setNotice(null), NOTICE_MS);
    return () => clearTimeout(id);
  }, [notice, seq]);
  return notice ? (
    <div className="notice-line" role="status" data-testid="notice">
      {notice}
    </div>
  ) : null;
}
