// The print setup's margins and text block are the engine's: the built typesetter is asked for the page
// geometry of a table of styles and page counts, and the interface's maths must give the same numbers.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BLEED, effectiveMargins, minimumGutter, textWidthInches } from './geometry';
import { defaultPrintStyle, trimSizes, type PrintStyle } from './style';
import type { Sheet } from './bridge';

const build = process.env.TESSALIND_BUILD ?? resolve(import.meta.dirname, '../../../build');
const tool = join(build, 'typeset', 'typeset-tool');

/** The engine's sheet for a page count, as the preview reports it (the safe edge aside). */
type EngineGeometry = Omit<Sheet, 'safeEdge'> & { pages: number };

const PAGES = [24, 150, 151, 300, 301, 500, 501, 700, 701];

interface EngineRecord extends EngineGeometry {
  style: number;
}

/** The engine's geometry of every style at every page count, from one run of the tool. */
function engineGeometry(dir: string, styles: PrintStyle[]): EngineGeometry[][] {
  const files = styles.map((style, i) => {
    const file = join(dir, `style-${i}.json`);
    writeFileSync(file, JSON.stringify(style));
    return file;
  });
  const out = execFileSync(tool, ['geometry', PAGES.join(','), ...files], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
  const byStyle: EngineGeometry[][] = styles.map(() => []);
  for (const line of out.trim().split('\n')) {
    const record = JSON.parse(line) as EngineRecord;
    byStyle[record.style].push(record);
  }
  return byStyle;
}

/** Every combination of the settings that move the page, counted through as one number. */
function styles(): { name: string; style: PrintStyle }[] {
  const trims = trimSizes.map((t) => t.id);
  const bleeds = [false, true];
  const heads = ['author-title', 'none'];
  const folios = ['bottom-center', 'top-outside', 'none'];
  // Frames with their weights, up to the heaviest the setup keeps.
  const frames = [
    ['none', 0.6],
    ['frame', 0.6],
    ['cornersBracket', 0.6],
    ['headBox', 4],
    ['frameDouble', 2.5],
    ['frameDotted', 4],
    ['cornersWedge', 4],
  ] as const;
  const bodies = [9, 14];
  const marginSets = [
    { inside: 0.25, outside: 0.3, top: 0.3, bottom: 0.3 },
    { inside: 0.75, outside: 0.5, top: 0.75, bottom: 0.6 },
  ];
  const gutters = [true, false];
  const lists = [trims, bleeds, heads, folios, frames, bodies, marginSets, gutters] as const;
  const count = lists.reduce((n, l) => n * l.length, 1);
  const out: { name: string; style: PrintStyle }[] = [];
  const base = defaultPrintStyle();
  for (let n = 0; n < count; n++) {
    let rest = n;
    const pick = <T,>(list: readonly T[]): T => {
      const v = list[rest % list.length];
      rest = Math.floor(rest / list.length);
      return v;
    };
    const [trimId, bleed, runningHead, folio, frame, bodyPt, margins, autoGutter] = [
      pick(trims), pick(bleeds), pick(heads), pick(folios), pick(frames), pick(bodies), pick(marginSets), pick(gutters),
    ];
    const style: PrintStyle = {
      ...base,
      page: { trimId, margins, bleed, autoGutter },
      runningHead,
      folio,
      bodyPt,
      chapterFrame: { ...base.chapterFrame, style: frame[0], weight: frame[1] },
    };
    out.push({ name: `${trimId} bleed ${bleed} head ${runningHead} folio ${folio} frame ${frame.join(' ')} body ${bodyPt} inside ${margins.inside} auto ${autoGutter}`, style });
  }
  return out;
}

describe.skipIf(!existsSync(tool))('the print setup and the engine agree on the page', () => {
  it('gives the same page box, margins, text block and safe gutter for every style and page count', () => {
    const dir = mkdtempSync(join(tmpdir(), 'tessalind-geometry-'));
    const disagreements: string[] = [];
    try {
      const table = styles();
      expect(table.length).toBe(5 * 2 * 2 * 3 * 7 * 2 * 2 * 2);
      const engine = engineGeometry(
        dir,
        table.map((t) => t.style),
      );
      table.forEach(({ name, style }, i) => {
        const page = style.page;
        expect(engine[i].length).toBe(PAGES.length);
        for (const g of engine[i]) {
          const trim = trimSizes.find((t) => t.id === page.trimId)!;
          const m = effectiveMargins(page, g.pages, style);
          const ours = {
            width: (trim.width + (page.bleed ? BLEED : 0)) * 72,
            height: (trim.height + (page.bleed ? 2 * BLEED : 0)) * 72,
            trimWidth: trim.width * 72,
            trimHeight: trim.height * 72,
            inside: m.inside * 72,
            outside: m.outside * 72,
            top: m.top * 72,
            bottom: m.bottom * 72,
            textWidth: textWidthInches(page, g.pages, style) * 72,
            safeGutter: minimumGutter(g.pages) * 72,
          };
          const theirs = { ...g, textWidth: g.width - g.inside - g.outside };
          for (const key of Object.keys(ours) as (keyof typeof ours)[]) {
            if (Math.abs(ours[key] - theirs[key]) > 1e-6) disagreements.push(`${name}, ${g.pages} pages: ${key} ${ours[key]} against the engine's ${theirs[key]}`);
          }
        }
      });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    expect(disagreements.slice(0, 12)).toEqual([]);
  }, 60_000);
});
