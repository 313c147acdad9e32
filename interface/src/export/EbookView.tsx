// The ebook view: the book in a live preview frame at a device's width, the "Read" button that opens
// the paged reader, and "Export epub".
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { BookOpen, Download } from 'lucide-react';
import { undescribedPictures } from '../compile';
import { getApp, useApp } from '../store';
import { exportEpub } from './exportEpub';
import { FRAME_SANDBOX, frameDocument, keepLinksInert, resolvePictures, setText } from '../ebook/frame';
import { PreviewWindow } from '../ebook/previewWindow';
import type { EbookSection } from '../ebook/sections';
import { useEbook, useEbookReady } from '../ebook/useEbook';
import '../ebook/ebook.css';
import { ExportProgress } from './ExportProgress';
import { failureNotice } from '../text/failure';

type DeviceId = 'phone' | 'ereader' | 'tablet' | 'fill';
const devices: [DeviceId, string, number | null][] = [
  ['phone', 'Phone', 400],
  ['ereader', 'E-reader', 560],
  ['tablet', 'Tablet', 760],
  ['fill', 'Fill pane', null],
];
const DEVICE_KEY = 'novel-app:previewDevice';

function readDevice(): DeviceId {
  try {
    const v = localStorage.getItem(DEVICE_KEY);
    return devices.some(([id]) => id === v) ? (v as DeviceId) : 'ereader';
  } catch {
    return 'ereader';
  }
}

const PREVIEW_PAGE = frameDocument(
  // Padding in rem, not em: a larger body size reflows the text instead of widening the page.
  'html { background: #fff; color: #111; } .book { margin: 0 auto; padding: 2rem 1.5rem 6rem; }',
  '<div class="book" id="book"></div>',
);

/**
 * The book in a frame of its own, refreshed on every change. Only the section being read and its
 * neighbours are in the frame (see `PreviewWindow`), so a long book opens and follows the look quickly.
 */
export function PreviewFrame({ css, sections, width }: { css: string; sections: EbookSection[]; width: number | null }) {
  const frame = useRef<HTMLIFrameElement>(null);
  const [doc, setDoc] = useState<Document | null>(null);
  const shown = useRef<PreviewWindow | null>(null);
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);
  const markup = useMemo(() => sections.map((s) => s.html), [sections]);

  useEffect(() => {
    if (!doc) return;
    setText(doc.getElementById('look'), css);
  }, [doc, css]);
  useEffect(() => {
    const book = doc?.getElementById('book');
    const view = doc?.defaultView;
    if (!book || !view) return;
    const win = new PreviewWindow(book, view);
    shown.current = win;
    return () => {
      win.dispose();
      shown.current = null;
    };
  }, [doc]);
  useEffect(() => {
    const win = shown.current;
    if (!win) return;
    // Pictures of the sections as they come into the frame; a section gone again stops its lookups.
    win.onShown = (elements) => {
      for (const el of elements) void resolvePictures(el, projectId, folder, () => el.isConnected);
    };
    win.setSections(markup);
  }, [doc, markup, projectId, folder]);

  return (
    <iframe
      ref={frame}
      className="ebook-frame"
      title="Book preview"
      sandbox={FRAME_SANDBOX}
      srcDoc={PREVIEW_PAGE}
      style={{ maxWidth: width ?? undefined }}
      onLoad={() => {
        const d = frame.current?.contentDocument ?? null;
        if (d) keepLinksInert(d);
        setDoc(d);
      }}
    />
  );
}

/** The reading preview of the built book, handed in by the shell. */
export type ReaderSlot = (book: { title: string; sections: EbookSection[]; css: string; lineHeight: number; onClose: () => void }) => ReactNode;

export function EbookView({ reader }: { reader: ReaderSlot }) {
  return useEbookReady() ? <EbookBook reader={reader} /> : <div className="ebook-view" aria-busy="true" />;
}

function EbookBook({ reader }: { reader: ReaderSlot }) {
  const ebook = useEbook();
  const [device, setDevice] = useState<DeviceId>(readDevice);
  const [exporting, setExporting] = useState(false);
  const [stage, setStage] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);
  const coverImage = useApp((s) => s.manuscript?.coverImage);
  if (!ebook) return <p className="panel-empty">No project open.</p>;
  const { document: book, build, lookCss, style } = ebook;
  const empty = book.sceneCount === 0;
  const undescribed = undescribedPictures(book);

  const choose = (id: DeviceId) => {
    setDevice(id);
    try {
      localStorage.setItem(DEVICE_KEY, id);
    } catch {
      // The choice lasts until the view closes.
    }
  };
  const runExport = async () => {
    setExporting(true);
    setStage(null);
    try {
      getApp().setNotice(await exportEpub({ document: book, style, projectId, folder, coverImage, onProgress: setStage }));
    } catch (e) {
      getApp().setNotice(failureNotice(e));
    } finally {
      setExporting(false);
      setStage(null);
    }
  };

  return (
    <div className="ebook-view">
      <header className="ebook-head">
        <h2 className="ebook-title">Ebook Formatting</h2>
        <span className="word-count ebook-counts">
          {book.wordCount.toLocaleString()} words · {book.chapterCount} chapters · {build.sections.length} sections
        </span>
        {undescribed.length > 0 && (
          <span className="ebook-warning" title={`No description for a screen reader: ${undescribed.join(', ')}`}>
            {undescribed.length === 1 ? '1 picture undescribed' : `${undescribed.length} pictures undescribed`}
          </span>
        )}
        <div className="view-switch ebook-devices" role="group" aria-label="Device">
          {devices.map(([id, label, width]) => (
            <button
              key={id}
              className={`ui-chip-btn${device === id ? ' ui-btn-on' : ''}`}
              aria-pressed={device === id}
              title={width ? `${width}px wide` : 'As wide as the pane'}
              onClick={() => choose(id)}
            >
              {label}
            </button>
          ))}
        </div>
        <button className="ui-btn ui-btn-outline" title="Read the book in pages, the way a device will show it" disabled={empty} onClick={() => setReading(true)}>
          <BookOpen size={14} aria-hidden /> Read
        </button>
        <button className="ui-btn ui-btn-solid" disabled={exporting || empty} onClick={() => void runExport()}>
          <Download size={14} aria-hidden /> {exporting ? 'Exporting…' : 'Export epub'}
        </button>
        <ExportProgress stage={exporting ? (stage ?? 'Exporting…') : null} />
      </header>
      <div className="ebook-body">
        {empty ? (
          <div className="compile-card ebook-card">
            <h3>Nothing to format</h3>
            <p>Every scene is being left out, so there is no book to style. Check the chapters in the sidebar, or stop leaving out scene statuses.</p>
          </div>
        ) : (
          <PreviewFrame css={lookCss} sections={build.sections} width={devices.find(([id]) => id === device)![2]} />
        )}
      </div>
      {reading && !empty && (
        reader({ title: book.title, sections: build.sections, css: lookCss, lineHeight: style.body.lineHeight, onClose: () => setReading(false) })
      )}
    </div>
  );
}
