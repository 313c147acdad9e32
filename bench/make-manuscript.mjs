#!/usr/bin/env node
// Makes the benchmark manuscript: Northanger Abbey as the interface would send it (title page, matter,
// volumes as parts, chapters, paragraphs with a few italic titles, scene breaks), extended with repeated
// chapters to about 90,000 words of body text. Writes bench/out/novel.json and bench/out/style.json.
// Usage: node bench/make-manuscript.mjs [TEXT] [OUT_DIR]
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = process.env.TS_DATA || resolve(here, 'data');
const source = process.argv[2] || join(dataDir, 'northanger-abbey.txt');
const outDir = process.argv[3] || join(here, 'out');
const TARGET_WORDS = 90_000;

const text = readFileSync(source, 'utf8').replace(/\r\n/g, '\n');

// Chapters: the text between "CHAPTER N" lines; paragraphs: blank-line separated, lines joined.
const parts = text.split(/^CHAPTER \d+\s*$/m);
const chapters = parts.slice(1).map((body) =>
  body
    .split(/\n\s*\n/)
    .map((p) => p.replace(/\s*\n\s*/g, ' ').trim())
    .filter((p) => p.length > 0)
    .map((p) => p.replace(/--/g, '\u2014')),
);
if (chapters.length === 0) throw new Error(`no chapters found in ${source}`);

const words = (s) => (s.match(/\S+/g) || []).length;
// Titles of novels the characters read, set in italic as a writer would.
const TITLES = /\b(Udolpho|Camilla|Cecilia|Belinda|Sir Charles Grandison|Tom Jones|The Monk|The Italian|Clermont|The Spectator)\b/;

function runs(paragraph) {
  const out = [];
  let rest = paragraph;
  for (let m = rest.match(TITLES); m; m = rest.match(TITLES)) {
    if (m.index > 0) out.push({ text: rest.slice(0, m.index) });
    out.push({ text: m[0], italic: true });
    rest = rest.slice(m.index + m[0].length);
  }
  if (rest.length > 0 || out.length === 0) out.push({ text: rest });
  return out;
}

const blocks = [
  { type: 'titlePage', title: 'Northanger Abbey', author: 'Jane Austen' },
  { type: 'matterBreak', title: 'Copyright', kind: 'copyright' },
  { type: 'paragraph', runs: [{ text: 'This edition is set from a public-domain text.' }], align: 'center' },
  { type: 'matterBreak', title: 'Advertisement', kind: null },
  {
    type: 'paragraph',
    runs: runs(parts[0].split(/\n\s*\n/).map((p) => p.replace(/\s*\n\s*/g, ' ').trim()).filter((p) => p.startsWith('THIS little work'))[0] || 'This little work was finished in the year 1803.'),
  },
];

let wordCount = 0;
let chapterNo = 0;
let sceneCount = 0;
let round = 0;
while (wordCount < TARGET_WORDS) {
  for (let c = 0; c < chapters.length && wordCount < TARGET_WORDS; c++) {
    if (c === 0) blocks.push({ type: 'partBreak', text: `Volume ${['I', 'III', 'V', 'VII'][round] ?? round}` });
    if (c === 15) blocks.push({ type: 'partBreak', text: `Volume ${['II', 'IV', 'VI', 'VIII'][round] ?? round}` });
    chapterNo++;
    const chapter = { type: 'chapterBreak', id: `ch-${chapterNo}`, heading: `Chapter ${chapterNo}`, subheading: '' };
    if (chapterNo === 1) chapter.overrides = { dropCapLines: 4, ornament: 'vine' };
    blocks.push(chapter);
    const paragraphs = chapters[c];
    // A scene break in the middle of every fifth chapter.
    const breakAt = chapterNo % 5 === 0 ? Math.floor(paragraphs.length / 2) : -1;
    paragraphs.forEach((p, i) => {
      if (i === breakAt && i > 0) {
        blocks.push({ type: 'sceneBreak', text: '* * *' });
        sceneCount++;
      }
      blocks.push({ type: 'paragraph', runs: runs(p) });
      wordCount += words(p);
    });
  }
  round++;
}

const document = {
  title: 'Northanger Abbey',
  author: 'Jane Austen',
  blocks,
  wordCount,
  sceneCount: chapterNo + sceneCount,
  chapterCount: chapterNo,
};

// Every field the print panel writes, at the defaults of a 5.5 x 8.5 in book in EB Garamond 11 pt.
const style = {
  page: { trimId: '5.5x8.5', margins: { inside: 0.75, outside: 0.5, top: 0.75, bottom: 0.6 }, bleed: false, autoGutter: true },
  bodyPt: 11,
  leading: 1.4,
  justified: true,
  fillPages: false,
  hyphenate: true,
  indentEm: 1.2,
  runningHead: 'author-title',
  chapterArt: { file: '', placement: 'none' },
  chapterVerso: { file: '', placement: 'none', when: 'existing' },
  chapterFrame: { style: 'none', weight: 0.6, corner: '' },
  customOrnaments: {
    scene: { file: '', widthEm: 8 },
    chapter: { file: '', widthEm: 8 },
    part: { file: '', widthEm: 8 },
  },
  contents: true,
  contentsEntry: 'both',
  chapterOrnamentScale: 1,
  sceneOrnamentScale: 1,
  partOrnamentScale: 1,
  folio: 'bottom-center',
  dropFolio: true,
  chaptersRecto: true,
  chapterSink: 22,
  look: {
    themeId: 'classic',
    smartPunctuation: true,
    body: { fontId: 'garamond', sizeEm: 1, lineHeight: 1.5, justified: true, indentEm: 1.2 },
    chapter: {
      fontId: 'garamond', sizeEm: 1.67, case: 'smallcaps', align: 'center', spaceAbovePct: 18, ornament: 'fleuron',
      ornamentPosition: 'below', dropCap: 'sunken', openerGapEm: 2, dropCapLines: 3, dropCapFontId: 'garamond',
    },
    part: { fontId: 'garamond', sizeEm: 2.33, case: 'smallcaps', spaceAbovePct: 30, ornament: 'none' },
    titlePage: { fontId: 'garamond', titleSizeEm: 2.83, case: 'title', spaceAbovePct: 25 },
    sceneBreak: { ornament: 'fleuron', gapEm: 1.2 },
  },
};

mkdirSync(outDir, { recursive: true });
const novel = JSON.stringify(document);
writeFileSync(join(outDir, 'novel.json'), novel);
writeFileSync(join(outDir, 'style.json'), JSON.stringify(style, null, 2) + '\n');
console.log(`novel.json: ${chapterNo} chapters, ${blocks.length} blocks, ${wordCount} words, ${novel.length} bytes`);
