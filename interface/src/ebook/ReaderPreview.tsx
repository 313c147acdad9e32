// The paged reader: a section at a time in CSS columns one page wide, turned a page at a time, with a
// contents column. Every section opens a page, as a device opens each file of an EPUB on a fresh page,
// so the book's pages are its sections' pages one after another: only the section being read is laid
// out, and a long book opens as fast as a short one. A section not yet read counts the pages its
// length suggests, at the rate of those that were.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ChevronLeft, ChevronRight, X } from 'lucide-react';
import { useApp } from '../store';
import { FRAME_SANDBOX, frameDocument, keepLinksInert, resolvePictures, setMarkup, setText } from './frame';
import {
  LAST_PAGE,
  READER_GAP,
  READER_MARGIN,
  bookPage,
  markupPerPage,
  readerLayout,
  readerPageHeight,
  readerScreens,
  readerTextSizes,
  sectionPageCounts,
  turnPage,
  type ReaderPlace,
} from './reader';
import type { EbookSection } from './sections';

const READER_PAGE = frameDocument('', '<div class="rp-page" id="page"><div class="rp-book" id="book"></div></div>');

function pageRules(screen: number, textSize: number, pageHeight: number): string {
  const column = screen - 2 * READER_MARGIN;
  return [
    `html { font-size: ${textSize}px; background: #fff; color: #111; overflow: hidden; }`,
    'html body { margin: 0; }',
    `.rp-page { height: ${pageHeight}px; overflow: hidden; }`,
    `.rp-book { height: ${pageHeight}px; box-sizing: border-box; padding: ${READER_MARGIN}px; column-width: ${column}px; column-gap: ${READER_GAP}px; column-fill: auto; }`,
    '.rp-anchor { display: block; height: 0; break-before: column; }',
    '.rp-anchor.rp-first { break-before: auto; }',
    `.rp-book img { max-height: ${Math.max(1, pageHeight - 2 * READER_MARGIN)}px; object-fit: contain; }`,
  ].join('\n');
}

const sectionMarkup = (s: EbookSection) => `<a class="rp-anchor rp-first" data-section="${s.id}"></a>\n${s.html}`;

const note =
  'How the book reads, not how it will look. Every device applies its own margins and justification, overrides much of the styling, and lets the reader change the rest. Use Kindle Previewer on the exported file when the exact page matters.';

export function ReaderPreview({
  title,
  sections,
  css,
  lineHeight,
  onClose,
}: {
  title: string;
  sections: EbookSection[];
  css: string;
  lineHeight: number;
  onClose: () => void;
}) {
  const [textSize, setTextSize] = useState<number>(19);
  const [screen, setScreen] = useState<number>(560);
  const [frameHeight, setFrameHeight] = useState(0);
  const [doc, setDoc] = useState<Document | null>(null);
  const [at, setAt] = useState<ReaderPlace>({ section: 0, page: 0 });
  const [step, setStep] = useState(1);
  // Pages of the sections laid out so far, by their markup, for the look they were laid out in.
  const [measured, setMeasured] = useState<{ look: string; pages: Map<string, number> }>({ look: '', pages: new Map() });
  const [fontsLoaded, setFontsLoaded] = useState(0);
  const frame = useRef<HTMLIFrameElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const last = useRef({ html: '' });
  const generation = useRef(0);
  const current = useRef<string | null>(null);
  const laidOut = useRef({ chosen: '', sections });
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);

  const pageHeight = readerPageHeight(frameHeight, textSize, lineHeight);
  const rules = pageRules(screen, textSize, pageHeight);
  // What the writer chose, and with it the faces in so far: counts taken before a face arrived are not kept.
  const chosen = `${rules}\n${css}`;
  const look = `${chosen}\n${fontsLoaded}`;
  const section = Math.min(at.section, Math.max(0, sections.length - 1));
  const counts = useMemo(
    () =>
      sectionPageCounts(
        sections.map((s) => s.html.length),
        sections.map((s) => (measured.look === look ? measured.pages.get(s.html) : undefined)),
        markupPerPage(screen, textSize, lineHeight, pageHeight),
      ),
    [sections, measured, look, screen, textSize, lineHeight, pageHeight],
  );
  const place: ReaderPlace = { section, page: at.page };
  const pageCount = counts.reduce((n, c) => n + c, 0);
  const page = bookPage(place, counts);

  // The frame is as tall as the space allows; every change of that re-lays the page.
  useLayoutEffect(() => {
    const el = stage.current;
    if (!el) return;
    const watch = new ResizeObserver(() => setFrameHeight(el.clientHeight));
    watch.observe(el);
    setFrameHeight(el.clientHeight);
    return () => watch.disconnect();
  }, []);

  /** Lays out the section shown and counts its pages. */
  const measure = useCallback(
    (shown: EbookSection) => {
      const book = doc?.getElementById('book');
      if (!doc || !book) return;
      // Measured unshifted, then shifted back: the place, and with it the shift, may stay as it was.
      const shifted = book.style.transform;
      book.style.transform = 'none';
      const cs = doc.defaultView!.getComputedStyle(book);
      const padLeft = parseFloat(cs.paddingLeft) || 0;
      const padRight = parseFloat(cs.paddingRight) || 0;
      const contentWidth = Math.max(1, book.clientWidth - padLeft - padRight);
      const contentLeft = book.getBoundingClientRect().left + (parseFloat(cs.borderLeftWidth) || 0) + padLeft;
      const anchor = book.querySelector<HTMLElement>('.rp-anchor');
      const offsets = anchor ? [anchor.getBoundingClientRect().left - contentLeft] : [];
      const laid = readerLayout(offsets, contentWidth, book.scrollWidth);
      book.style.transform = shifted;
      setStep(laid.step);
      setMeasured((was) => {
        if (was.look === look && was.pages.get(shown.html) === laid.pageCount) return was;
        const pages = was.look === look ? new Map(was.pages) : new Map<string, number>();
        return { look, pages: pages.set(shown.html, laid.pageCount) };
      });
      // A page past the section's end (its last page asked for, or a shorter layout) is its last.
      setAt((a) => (a.page === LAST_PAGE || a.page > laid.pageCount - 1 ? { ...a, page: laid.pageCount - 1 } : a));
    },
    [doc, look],
  );

  // A new look or new text lays the pages out again: the reader stays on the section it was showing, from its
  // first page. A face arriving is not such a change: the section is counted again and the page kept.
  useEffect(() => {
    if (laidOut.current.chosen === chosen && laidOut.current.sections === sections) return;
    laidOut.current = { chosen, sections };
    const was = current.current ? sections.findIndex((s) => s.id === current.current) : -1;
    if (was >= 0) setAt((a) => (a.section === was && a.page === 0 ? a : { section: was, page: 0 }));
  }, [chosen, sections]);

  useEffect(() => {
    if (!doc) return;
    setText(doc.querySelector('style'), rules);
    setText(doc.getElementById('look'), css);
    const shown = sections[section];
    const book = doc.getElementById('book');
    if (setMarkup(book, shown ? sectionMarkup(shown) : '', last.current)) {
      const mine = ++generation.current;
      void resolvePictures(book!, projectId, folder, () => generation.current === mine);
    }
    if (shown) measure(shown);
  }, [doc, rules, css, sections, section, measure, projectId, folder]);

  // Faces arrive after the first layout and move the text; measure again whenever some come in. A section
  // can be the first to use a face (italic, bold), so that is not only at the start.
  useEffect(() => {
    const faces = doc?.fonts;
    if (!faces) return;
    let live = true;
    const arrived = () => live && setFontsLoaded((n) => n + 1);
    void faces.ready.then(arrived);
    faces.addEventListener('loadingdone', arrived);
    return () => {
      live = false;
      faces.removeEventListener('loadingdone', arrived);
    };
  }, [doc, css]);

  useEffect(() => {
    current.current = sections[section]?.id ?? null;
  }, [section, sections]);

  useEffect(() => {
    const book = doc?.getElementById('book');
    if (book) book.style.transform = `translateX(${-Math.max(0, at.page) * step}px)`;
  }, [doc, at.page, step, section]);

  const turn = useCallback((by: number) => setAt((a) => turnPage({ section: Math.min(a.section, counts.length - 1), page: a.page }, by, counts)), [counts]);
  const atStart = section === 0 && at.page === 0;
  const atEnd = section >= sections.length - 1 && at.page !== LAST_PAGE && at.page >= (counts[section] ?? 1) - 1;

  const onKey = useCallback(
    (e: KeyboardEvent) => {
      // Arrows in the size choices choose a size; they do not turn pages.
      const inField = (e.target as Element | null)?.closest?.('select, input, textarea');
      if (e.key === 'Escape') onClose();
      else if (inField) return;
      else if (e.key === 'ArrowLeft' || e.key === 'PageUp') turn(-1);
      else if (e.key === 'ArrowRight' || e.key === 'PageDown' || e.key === ' ') turn(1);
      else return;
      e.preventDefault();
    },
    [onClose, turn],
  );
  useEffect(() => {
    window.addEventListener('keydown', onKey);
    doc?.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      doc?.removeEventListener('keydown', onKey);
    };
  }, [doc, onKey]);
  useEffect(() => {
    if (!doc) return;
    const click = (e: MouseEvent) => turn(e.clientX < (doc.documentElement.clientWidth || screen) / 2 ? -1 : 1);
    doc.addEventListener('click', click);
    return () => doc.removeEventListener('click', click);
  }, [doc, turn, screen]);

  const sectionIndex = sections.length ? section : -1;
  const heading = sections[sectionIndex]?.title || title;
  return (
    <div className="reader-overlay" role="dialog" aria-label="Reader preview">
      <header className="reader-head">
        <div className="reader-titles">
          <strong>{title}</strong>
          <span className="reader-section">{heading}</span>
        </div>
        <label className="reader-choice">
          Reader text
          <select className="ui-select" value={textSize} onChange={(e) => setTextSize(Number(e.target.value))}>
            {readerTextSizes.map(([id, label, px]) => (
              <option key={id} value={px}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="reader-choice">
          Screen
          <select className="ui-select" value={screen} onChange={(e) => setScreen(Number(e.target.value))}>
            {readerScreens.map(([id, label, px]) => (
              <option key={id} value={px}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <button className="ui-icon-btn" title="Close the reader preview (Esc)" aria-label="Close the reader preview" onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </header>
      <div className="reader-body">
        <nav className="reader-contents" aria-label="Contents">
          <h3>Contents</h3>
          <ol>
            {sections.map((s, i) => (
              <li key={s.id}>
                <button className={i === sectionIndex ? 'current' : ''} aria-current={i === sectionIndex ? 'page' : undefined} onClick={() => setAt({ section: i, page: 0 })}>
                  {s.title}
                </button>
              </li>
            ))}
          </ol>
          <p className="hint">{note}</p>
        </nav>
        <button className="ui-icon-btn reader-turn" title="Previous page (←)" aria-label="Previous page" disabled={atStart} onClick={() => turn(-1)}>
          <ChevronLeft size={20} aria-hidden />
        </button>
        <div className="reader-stage" ref={stage}>
          <iframe
            ref={frame}
            className="reader-frame"
            title="Reader preview"
            sandbox={FRAME_SANDBOX}
            srcDoc={READER_PAGE}
            style={{ width: screen }}
            data-page={page}
            data-pages={pageCount}
            onLoad={() => {
              const d = frame.current?.contentDocument ?? null;
              if (d) keepLinksInert(d);
              last.current.html = '';
              setDoc(d);
            }}
          />
        </div>
        <button className="ui-icon-btn reader-turn" title="Next page (→)" aria-label="Next page" disabled={atEnd} onClick={() => turn(1)}>
          <ChevronRight size={20} aria-hidden />
        </button>
      </div>
    </div>
  );
}
