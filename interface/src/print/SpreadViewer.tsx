// The book two pages at a time, over the whole window, with the printer's guides.
import { useEffect, useState } from 'react';
import { ChevronLeft, ChevronRight, X } from 'lucide-react';
import type { Sheet } from './bridge';
import { useHeldPages } from './FullPages';
import { letGoOnRemoval, spreadWindow, type PageHolder } from './pageWindow';
import { guideLooks, SheetGuides } from './SheetGuides';
import { spreadCount, spreadPages, type GuideKind } from './sections';

const NO_SHEET_ASPECT = 0.6625;

function SpreadPage({ n, url, side, sheet, show, height }: {
  n: number | null;
  url: string | undefined;
  side: 'recto' | 'verso';
  sheet?: Sheet;
  show: Record<GuideKind, boolean>;
  height: number;
}) {
  const aspect = sheet ? sheet.width / sheet.height : NO_SHEET_ASPECT;
  // A page still being read is a white box of the page's size, like a missing one.
  if (n === null || !url)
    return <div className="spread-page spread-blank" data-testid={`spread-${side}`} data-page-waiting={n ?? undefined} style={{ height, width: height * aspect }} />;
  return (
    <div className="spread-page" data-testid={`spread-${side}`} style={{ height }}>
      <img ref={letGoOnRemoval} src={url} alt={`Page ${n}`} style={{ height }} />
      {sheet && <SheetGuides sheet={sheet} side={side} show={show} />}
    </div>
  );
}

export function SpreadViewer({ holder, count, sheet, title, onClose }: {
  holder: PageHolder;
  count: number;
  sheet?: Sheet;
  title: string;
  onClose: () => void;
}) {
  const total = spreadCount(count);
  const [spread, setSpread] = useState(0);
  const [show, setShow] = useState<Record<GuideKind, boolean>>({ trim: true, safe: true, text: false });
  const [windowHeight, setWindowHeight] = useState(() => window.innerHeight);
  useHeldPages(holder);
  const go = (k: number) => setSpread(Math.max(0, Math.min(total - 1, k)));

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // The slider moves itself with the arrow keys; stepping here as well would skip a spread.
      if (e.key !== 'Escape' && e.target instanceof HTMLInputElement && e.target.type === 'range') return;
      if (e.key === 'Escape') onClose();
      else if (e.key === 'ArrowLeft') setSpread((s) => Math.max(0, s - 1));
      else if (e.key === 'ArrowRight') setSpread((s) => Math.min(total - 1, s + 1));
      else return;
      e.preventDefault();
    };
    const onResize = () => setWindowHeight(window.innerHeight);
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', onResize);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', onResize);
    };
  }, [onClose, total]);

  // The spread shown and the one on either side are read and held, so stepping on shows its pages at
  // once; every other page is let go.
  useEffect(() => holder.want(spreadWindow(spread, count)), [holder, spread, count]);
  // The next spread's images are decoded ahead as well, once read.
  const ahead = spreadPages(spread + 1, count).map((n) => (n ? holder.url(n) : undefined));
  const aheadKey = ahead.join(' ');
  useEffect(() => {
    const decoding = aheadKey
      .split(' ')
      .filter(Boolean)
      .map((url) => {
        const img = new Image();
        img.src = url;
        return img;
      });
    // Their pictures are let go with them (the spread shown holds its own), not whenever they are collected.
    return () => decoding.forEach((img) => img.removeAttribute('src'));
  }, [aheadKey]);

  const height = Math.min(windowHeight * 0.78, 900);
  const [left, right] = spreadPages(spread, count);
  return (
    <div className="spread-viewer" role="dialog" aria-label="Spreads" data-testid="spread-viewer">
      <header className="spread-head">
        <strong>{title || 'Untitled'}</strong>
        <span>
          {count} pages · spread {spread + 1} of {total}
        </span>
        {sheet && (
          <span className="spread-guides">
            {(['trim', 'safe', 'text'] as const).map((k) => (
              <label key={k} title={guideLooks[k].tip}>
                <input type="checkbox" checked={show[k]} onChange={(e) => setShow({ ...show, [k]: e.target.checked })} /> {guideLooks[k].label}
              </label>
            ))}
          </span>
        )}
        <button className="ui-icon-btn" title="Close the spread view (Esc)" aria-label="Close the spread view" onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </header>
      <div className="spread-pages">
        <SpreadPage n={left} url={left ? holder.url(left) : undefined} side="verso" sheet={sheet} show={show} height={height} />
        <div className="spread-rule" />
        <SpreadPage n={right} url={right ? holder.url(right) : undefined} side="recto" sheet={sheet} show={show} height={height} />
      </div>
      <footer className="spread-foot">
        <button className="ui-icon-btn" title="The spread before (←)" aria-label="The spread before" disabled={spread === 0} onClick={() => go(spread - 1)}>
          <ChevronLeft size={16} aria-hidden />
        </button>
        <input type="range" aria-label="Which spread" min={0} max={total - 1} value={spread} onChange={(e) => go(Number(e.target.value))} />
        <button className="ui-icon-btn" title="The spread after (→)" aria-label="The spread after" disabled={spread >= total - 1} onClick={() => go(spread + 1)}>
          <ChevronRight size={16} aria-hidden />
        </button>
      </footer>
    </div>
  );
}
