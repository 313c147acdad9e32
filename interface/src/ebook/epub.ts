// The EPUB 3 package: an uncompressed ZIP whose first entry is the stored `mimetype`, the container
// file, the fonts, the style sheet, an optional cover, one XHTML file per section, the pictures,
// the package document and the navigation document.
import { strToU8, zipSync, type Zippable } from 'fflate';
import type { Document } from '../compile';
import { holdsForbiddenXml, xmlSafe } from '../text/xmlText';
import { buildEbookSections, escapeXml, fontFaceCss, type EbookSection } from './sections';
import { fontFaceFiles, type BookStyle } from './style';

export interface EpubPicture {
  bytes: Uint8Array;
  type: string;
}

export interface EpubCover extends EpubPicture {
  name: string;
}

/** An XHTML page of the package around its markup. */
export function xhtmlPage(title: string, markup: string, bodyType?: string): string {
  return [
    '<?xml version="1.0" encoding="utf-8"?>',
    '<!DOCTYPE html>',
    '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en" lang="en">',
    '<head>',
    `<title>${escapeXml(title)}</title>`,
    '<link rel="stylesheet" type="text/css" href="style.css"/>',
    '</head>',
    bodyType ? `<body epub:type="${bodyType}">` : '<body>',
    markup.replace(/\n$/, ''),
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

/** The style sheet of the package; the @font-face rules only when every face of the look is there. */
export function packageCss(style: BookStyle, mainRules: string, faces: ReadonlyMap<string, Uint8Array>): string {
  const complete = fontFaceFiles(style).every((f) => faces.has(f));
  return `${complete ? fontFaceCss(style, 'fonts/') : ''}\n${mainRules}\n`;
}

/** Picture types every reading system shows, so none needs a fallback. */
export const EPUB_PICTURE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif']);

/** A picture goes into the package only under a plain file name and in a type readers show. */
function packable(name: string, pic: EpubPicture): boolean {
  return /^[A-Za-z0-9][A-Za-z0-9_-]*\.(png|jpe?g|gif)$/i.test(name) && EPUB_PICTURE_TYPES.has(pic.type);
}

/** The export time as the package states it: UTC, whole seconds. */
export const modifiedStamp = (at: Date) => at.toISOString().replace(/\.\d+Z$/, 'Z');

function startOfContent(sections: EbookSection[]): EbookSection | undefined {
  return sections.find((s) => s.kind === 'chapter' || s.kind === 'part') ?? sections[0];
}

function bodyTypeOf(section: EbookSection, start: EbookSection | undefined): string | undefined {
  if (section.kind === 'titlepage' || section.kind === 'frontmatter' || section.kind === 'backmatter') return section.kind;
  return section === start ? 'bodymatter' : undefined;
}

function navDocument(sections: EbookSection[], start: EbookSection | undefined, cover: boolean): string {
  const toc = sections.map((s) => `<li><a href="${s.id}.xhtml">${escapeXml(s.title)}</a></li>`);
  const landmarks = [
    ...(cover ? ['<li><a epub:type="cover" href="cover.xhtml">Cover</a></li>'] : []),
    '<li><a epub:type="toc" href="nav.xhtml">Contents</a></li>',
    ...(start ? [`<li><a epub:type="bodymatter" href="${start.id}.xhtml">Start of content</a></li>`] : []),
  ];
  return [
    '<?xml version="1.0" encoding="utf-8"?>',
    '<!DOCTYPE html>',
    '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="en">',
    '<head>',
    '<title>Contents</title>',
    '</head>',
    '<body>',
    '<nav epub:type="toc" id="toc">',
    '<h1>Contents</h1>',
    '<ol>',
    ...toc,
    '</ol>',
    '</nav>',
    '<nav epub:type="landmarks" id="landmarks" hidden="hidden">',
    '<h1>Landmarks</h1>',
    '<ol>',
    ...landmarks,
    '</ol>',
    '</nav>',
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

interface PackageInput {
  document: Document;
  sections: EbookSection[];
  start: EbookSection | undefined;
  faces: string[];
  pictures: [string, EpubPicture][];
  cover?: EpubCover;
  identifier: string;
  modified: string;
}

function packageDocument(p: PackageInput): string {
  const items = [
    '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>',
    '<item id="css" href="style.css" media-type="text/css"/>',
    ...p.faces.map((file, i) => `<item id="font${i}" href="fonts/${escapeXml(file)}" media-type="font/woff2"/>`),
    ...p.pictures.map(([name, pic], i) => `<item id="img${i}" href="images/${escapeXml(name)}" media-type="${escapeXml(pic.type)}"/>`),
    ...(p.cover
      ? [
          `<item id="cover-image" href="${escapeXml(p.cover.name)}" media-type="${escapeXml(p.cover.type)}" properties="cover-image"/>`,
          '<item id="cover" href="cover.xhtml" media-type="application/xhtml+xml"/>',
        ]
      : []),
    ...p.sections.map((s) => `<item id="${s.id}" href="${s.id}.xhtml" media-type="application/xhtml+xml"/>`),
  ];
  // The contents landmark points at the navigation document, and a reading system may only be sent to
  // spine items: it stands last, outside the reading order.
  const spine = [...(p.cover ? ['<itemref idref="cover"/>'] : []), ...p.sections.map((s) => `<itemref idref="${s.id}"/>`), '<itemref idref="nav" linear="no"/>'];
  return [
    '<?xml version="1.0" encoding="utf-8"?>',
    '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="bookid">',
    '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">',
    `<dc:identifier id="bookid">${escapeXml(p.identifier)}</dc:identifier>`,
    `<dc:title>${escapeXml(p.document.title)}</dc:title>`,
    '<dc:language>en</dc:language>',
    `<dc:creator>${escapeXml(p.document.author || 'Unknown')}</dc:creator>`,
    `<meta property="dcterms:modified">${p.modified}</meta>`,
    '</metadata>',
    '<manifest>',
    ...items,
    '</manifest>',
    '<spine>',
    ...spine,
    '</spine>',
    '</package>',
    '',
  ].join('\n');
}

export interface EpubOptions {
  /** Defaults to now; tests pass a fixed time. */
  now?: Date;
  /** Defaults to a new random identifier. */
  identifier?: string;
}

/** The EPUB's bytes. `faces` maps face files to bytes, `pictures` picture names to bytes and type. */
export function writeEpub(
  document: Document,
  style: BookStyle,
  faces: ReadonlyMap<string, Uint8Array>,
  cover: EpubCover | undefined,
  pictures: ReadonlyMap<string, EpubPicture>,
  options: EpubOptions = {},
): Uint8Array {
  // Text XML cannot carry is dropped here, so one stray character never makes the book unreadable.
  document = xmlSafe(document);
  const now = options.now ?? new Date();
  // ZIP dates start in 1980; a clock set earlier must not stop the export.
  const mtime = new Date(Math.max(now.getTime(), Date.UTC(1980, 0, 2)));
  pictures = new Map([...pictures].filter(([name, pic]) => packable(name, pic)));
  if (cover && !packable(cover.name, cover)) cover = undefined;
  const built = buildEbookSections(document, style, { pictures: new Set(pictures.keys()) });
  const css = built.css;
  // An empty title would leave a page unnamed and a contents link without text.
  const title = document.title.trim() || 'Untitled';
  const sections = built.sections.map((s) => (s.title.trim() ? s : { ...s, title }));
  const start = startOfContent(sections);
  const packedFaces = fontFaceFiles(style).filter((f) => faces.has(f));
  const stored = (data: Uint8Array): [Uint8Array, { level: 0; mtime: Date }] => [data, { level: 0, mtime }];
  const text = (t: string) => {
    if (holdsForbiddenXml(t)) throw new Error('The EPUB could not be made: a part of it would hold characters a reader cannot read.');
    return stored(strToU8(t));
  };

  const entries: Zippable = {};
  entries['mimetype'] = text('application/epub+zip');
  entries['META-INF/container.xml'] = text(
    [
      '<?xml version="1.0" encoding="utf-8"?>',
      '<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">',
      '<rootfiles>',
      '<rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>',
      '</rootfiles>',
      '</container>',
      '',
    ].join('\n'),
  );
  for (const file of packedFaces) entries[`OEBPS/fonts/${file}`] = stored(faces.get(file)!);
  entries['OEBPS/style.css'] = text(packageCss(style, css, faces));
  if (cover) {
    entries[`OEBPS/${cover.name}`] = stored(cover.bytes);
    entries['OEBPS/cover.xhtml'] = text(xhtmlPage('Cover', `<div class="cover"><img src="${escapeXml(cover.name)}" alt="${escapeXml(title)}"/></div>`, 'cover'));
  }
  for (const s of sections) entries[`OEBPS/${s.id}.xhtml`] = text(xhtmlPage(s.title, s.html, bodyTypeOf(s, start)));
  const pictureList = [...pictures.entries()];
  for (const [name, pic] of pictureList) entries[`OEBPS/images/${name}`] = stored(pic.bytes);
  entries['OEBPS/content.opf'] = text(
    packageDocument({
      document: { ...document, title },
      sections,
      start,
      faces: packedFaces,
      pictures: pictureList,
      cover,
      identifier: `urn:uuid:${options.identifier ?? crypto.randomUUID()}`,
      modified: modifiedStamp(now),
    }),
  );
  entries['OEBPS/nav.xhtml'] = text(navDocument(sections, start, !!cover));
  return zipSync(entries);
}
