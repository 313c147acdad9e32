// The print view's main area: a live sample of one section, the whole book page by page, spreads
// with the printer's guides, and Export PDF. Every page shown is the typesetter's own output.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { AlertTriangle, BookOpen, Loader2 } from 'lucide-react';
import { isDesktop } from '../desktop';
import { pictureBytes } from '../pictures/store';
import { getApp, useApp } from '../store';
import { exportPdf, previewBook, runTypesetter, type BookPages, type Sheet } from './bridge';
import { FullPages } from './FullPages';
import { leadingRun, pageUrl, releasePages } from './pages';
import { createPageHolder, type PageHolder } from './pageWindow';
import { chosenSection, headerLine, marginWarning, panelPages, SAMPLE_DESCRIPTION, sampleSections, sampleStyle, sectionDocument } from './sections';
import { SpreadViewer } from './SpreadViewer';
import { trimSize } from './style';
import { usePrintBook } from './usePrintBook';
import './print.css';
import { failureNotice } from '../text/failure';

/** The live sample waits this long after the last change, so a run of edits costs one typesetting. */
export const SAMPLE_DELAY_MS = 120;


/** Lets go of a full book: its images, its job folder, and any of its messages still on their way. */
function dropFull(full: { gen: number; announced: boolean[]; files?: BookPages; holder?: PageHolder }) {
  full.gen++;
  full.holder?.release();
  void full.files?.close();
  full.holder = undefined;
  full.files = undefined;
  full.announced = [];
}

function Card({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <div className="print-card">
      <h3>{title}</h3>
      <p>{children}</p>
    </div>
  );
}

export function PrintPanel() {
  if (!isDesktop) {
    return (
      <div className="print-panel" data-testid="print-panel">
        <header className="print-head">
          <h2>Print Formatting</h2>
        </header>
        <Card title="The typesetter needs the desktop program">
          Typeset pages and the print-ready PDF come from the typesetter inside the desktop program. Open this project there to see its pages and
          export the PDF.
        </Card>
      </div>
    );
  }
  return <PrintPanelBody />;
}

function PrintPanelBody() {
  const book = usePrintBook();
  const style = useApp((s) => s.printStyle);
  const folder = useApp((s) => s.filePath);
  const projectId = useApp((s) => s.currentProjectId);
  const storedSection = useApp((s) => s.printSection);
  const sections = useMemo(() => (book ? sampleSections(book) : []), [book]);
  const section = chosenSection(sections, storedSection);
  const sample = useMemo(() => (book ? sectionDocument(book, section, sections) : undefined), [book, section, sections]);
  const nothing = !book || book.sceneCount === 0;
  const scroller = useRef<HTMLDivElement>(null);

  const [samplePages, setSamplePages] = useState<string[]>([]);
  const sampleHeld = useRef<string[]>([]);
  const sampleSeq = useRef(0);

  // The full book's pages stay in its job folder and are read as they come near the view; the ref
  // holds that folder, the images held from it and which pages have been announced. `shown` is how
  // many pages the list has.
  const full = useRef<{ gen: number; announced: boolean[]; files?: BookPages; holder?: PageHolder }>({ gen: 0, announced: [] });
  const [shown, setShown] = useState(0);
  const [fullCount, setFullCount] = useState(0);
  const [sheet, setSheet] = useState<Sheet | undefined>();
  const [running, setRunning] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [viewer, setViewer] = useState(false);
  const frame = useRef<number | undefined>(undefined);

  const clearFull = useCallback(() => {
    dropFull(full.current);
    if (frame.current !== undefined) cancelAnimationFrame(frame.current);
    frame.current = undefined;
    setShown(0);
    setViewer(false);
  }, []);

  const [sampleError, setSampleError] = useState<string | null>(null);
  const showSample = useCallback((urls: string[], why: string | null) => {
    releasePages(sampleHeld.current);
    sampleHeld.current = urls;
    setSamplePages(urls);
    setSampleError(why);
  }, []);

  // Live sample: 120 ms after the last change; a result that arrives after a further change is dropped.
  useEffect(() => {
    const mine = ++sampleSeq.current;
    if (!book || shown > 0 || !sample) return;
    const timer = setTimeout(async () => {
      try {
        const result = await runTypesetter(sample, sampleStyle(style, panelPages(style, book.wordCount, fullCount).pages), { mode: 'preview', ppi: 96, folder });
        if (sampleSeq.current !== mine) return;
        showSample(result.pages.map(pageUrl), null);
      } catch (e) {
        if (sampleSeq.current !== mine) return;
        // Pages of other settings, or of the project before, would pass for this one's: they go, and the reason shows.
        showSample([], failureNotice(e));
      }
    }, SAMPLE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [book, sample, style, folder, shown, fullCount, showSample]);

  // Another project's sample never stands for this one's, not even until the next sample arrives.
  const sampleProject = useRef(projectId);
  useEffect(() => {
    if (sampleProject.current === projectId) return;
    sampleProject.current = projectId;
    showSample([], null);
  }, [projectId, showSample]);

  // A new print style brings the live sample back in place of the full book.
  const lastStyle = useRef(style);
  useEffect(() => {
    if (lastStyle.current === style) return;
    lastStyle.current = style;
    clearFull();
  }, [style, clearFull]);

  // Closing the panel drops results still on their way and releases every page image.
  useEffect(
    () => () => {
      sampleSeq.current++;
      releasePages(sampleHeld.current);
      sampleHeld.current = [];
      dropFull(full.current);
      if (frame.current !== undefined) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const refresh = () => {
    frame.current = undefined;
    const run = leadingRun(full.current.announced);
    setShown((prev) => (run > prev ? run : prev));
  };

  const fullBook = async () => {
    if (!book) return;
    scroller.current?.scrollTo({ top: 0 });
    setRunning(true);
    setError(null);
    clearFull();
    const gen = full.current.gen;
    const { pages, done } = previewBook(book, style, {
      ppi: 96,
      folder,
      onPage: (page, count) => {
        if (full.current.gen !== gen) return;
        full.current.announced[page - 1] = true;
        setFullCount(count);
        if (frame.current === undefined) frame.current = requestAnimationFrame(refresh);
      },
    });
    full.current.files = pages;
    full.current.holder = createPageHolder({ read: pages.read });
    try {
      const result = await done;
      if (full.current.gen === gen) {
        if (frame.current !== undefined) cancelAnimationFrame(frame.current);
        refresh();
        if (result.pageCount > 0) setFullCount(result.pageCount);
        setSheet(result.sheet);
      }
    } catch (e) {
      setError(failureNotice(e));
    } finally {
      setRunning(false);
    }
  };

  const exportBook = async () => {
    if (!book) return;
    setExporting(true);
    setError(null);
    try {
      await exportPdf(book, style, folder, (text) => getApp().setNotice(text), {
        readPicture: projectId ? (name) => pictureBytes(projectId, folder, name) : undefined,
      });
    } catch (e) {
      setError(failureNotice(e));
    } finally {
      setExporting(false);
    }
  };

  const chooseSection = (id: string) => {
    getApp().setPrintSection(id);
    clearFull();
    scroller.current?.scrollTo({ top: 0 });
  };

  const words = book?.wordCount ?? 0;
  const warning = marginWarning(style, words, fullCount);
  const trim = trimSize(style.page.trimId);
  const title = book?.title ?? '';
  const holder = full.current.holder;

  if (viewer && shown > 0 && holder) {
    return <SpreadViewer holder={holder} count={shown} sheet={sheet} title={title} onClose={() => setViewer(false)} />;
  }

  let area: React.ReactNode = undefined;
  if (nothing) {
    area = (
      <Card title="Nothing to print">
        Every scene is being left out, so there is no book to typeset. Check the chapters in the sidebar, or stop leaving out scene statuses.
      </Card>
    );
  } else if (shown === 0 && samplePages.length > 0 && !running) {
    area = samplePages.map((url, i) => (
      <img key={url} className="print-page" src={url} alt={`Sample page ${i + 1}`} style={{ aspectRatio: `${trim.width} / ${trim.height}` }} />
    ));
  } else if (shown === 0) {
    area = running ? (
      <Card title="Typesetting…">Laying out the whole book. The page count decides the gutter, so it runs twice when the estimate lands in a different tier.</Card>
    ) : (
      <Card title="Not laid out yet">
        Choose Full book to see every page. The preview is the typesetter’s own output, so what you see is exactly what the PDF will contain.
      </Card>
    );
  }

  return (
    <div className="print-panel" data-testid="print-panel">
      <header className="print-head">
        <h2>Print Formatting</h2>
        <span className="print-line" data-testid="print-header-line">
          {headerLine(style, words, fullCount)}
        </span>
        <div className="print-actions">
          <button
            className="ui-btn ui-btn-outline"
            title="Lay out and view the whole book, fully formatted with these settings. Takes several seconds."
            disabled={running || nothing}
            onClick={() => void fullBook()}
          >
            {running && <Loader2 size={14} className="print-spin" aria-hidden />} Full book
          </button>
          {shown > 0 && !running && (
            <button className="ui-btn ui-btn-outline" title="See the book as a book: two pages at a time, with the trim and margins" onClick={() => setViewer(true)}>
              <BookOpen size={14} aria-hidden /> Spreads
            </button>
          )}
          <button className="ui-btn ui-btn-solid" disabled={exporting || nothing} onClick={() => void exportBook()}>
            {exporting ? 'Exporting…' : 'Export PDF'}
          </button>
        </div>
      </header>
      {error && (
        <div className="print-error" role="alert">
          <AlertTriangle size={14} aria-hidden />
          <pre>{error}</pre>
        </div>
      )}
      {sampleError && shown === 0 && (
        <div className="print-error" role="alert" data-testid="print-sample-error">
          <AlertTriangle size={14} aria-hidden />
          <pre>The sample could not be set: {sampleError}</pre>
        </div>
      )}
      {warning && (
        <p className="print-warning" data-testid="print-margin-warning">
          {warning}
        </p>
      )}
      <div className="print-scroll" ref={scroller}>
        {!nothing && sections.length > 1 && (
          <div className="print-bar">
            <select
              aria-label="Section"
              title={sections.find((s) => s.id === section)?.label}
              value={section}
              disabled={running}
              onPointerDown={() => {
                clearFull();
                setSheet(undefined);
              }}
              onChange={(e) => chooseSection(e.target.value)}
            >
              {sections.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.overrides ? `• ${s.label}` : s.label}
                </option>
              ))}
            </select>
            {shown === 0 && <span className="print-bar-note">{SAMPLE_DESCRIPTION}</span>}
          </div>
        )}
        {area === undefined && holder ? (
          // Only the pages near the view are read and decoded: a long book's every page at once would
          // hold hundreds of megabytes and the page's thread for seconds.
          <FullPages holder={holder} count={shown} aspect={sheet ? sheet.width / sheet.height : trim.width / trim.height} scroller={scroller} />
        ) : (
          <div className="print-pages">{area}</div>
        )}
      </div>
    </div>
  );
}
