// The print view's right-hand panel: every setting of the printed book, and the overrides of the
// chapter chosen in the print panel. Each control shows the store's value and writes a new style
// built from the current one; the store saves it 800 ms after the last change.
import type { ChapterNode } from '../db/types';
import { getApp, manuscriptWords, useApp } from '../store';
import './print-setup.css';
import { chooseBookPicture, chooseChapterPicture, chooseOrnament, removeBookPicture, removeOrnament } from './artwork';
import { EditorSection } from '../ui/EditorSections';
import { ArtReading, Note, PictureBox, Select, Slider, Tick, usePrintSections } from './controls';
import { artBox, effectiveMargins, estimatePageCount, marginProblems, minimumGutter, versoBox } from './geometry';
import { bookFonts, bookThemes, findTheme, ornamentLabel, printOrnamentChoices, type Choice } from './looks';
import {
  artLabels,
  artOverride,
  cleanOverrides,
  dropCapLabel,
  hasOverrides,
  sameAsBook,
  versoLabels,
  versoOverride,
  withChapterArt,
  withChapterVerso,
  withCustomOrnament,
  withLook,
  withOverride,
  withTheme,
  type OverrideKey,
} from './setupEdits';
import { trimSize, trimSizes, withMargins, withPage, type Margins, type OrnamentPlace, type PrintStyle } from './style';

const choices = (list: [string, string][]): Choice[] => list.map(([value, label]) => ({ value, label }));
const fontChoices = (all: boolean) => bookFonts.filter((f) => all || !f.display).map((f) => ({ value: f.id, label: f.label }));
const caseChoices = choices([['title', 'Title Case'], ['upper', 'UPPERCASE'], ['smallcaps', 'Small Caps']]);
const dropCapChoices = choices([['none', 'None'], ['sunken', 'Sunken'], ['raised', 'Raised']]);
const lineChoices = choices([['2', '2 lines'], ['3', '3 lines'], ['4', '4 lines']]);
const versoChoices = choices(Object.entries(versoLabels));
const bookArtChoices = choices([['none', 'None'], ['mark', 'Centered mark'], ['banner', 'Banner in the text block'], ['bannerBleed', 'Full-width banner (bleeds)'], ['fullPage', 'Full page (bleeds)']]);
const chapterArtChoices = choices(Object.entries(artLabels));
const frameChoices: Choice[] = [
  { value: 'none', label: 'None' },
  ...choices([['frame', 'Single rule'], ['frameDouble', 'Double rule'], ['frameDotted', 'Dotted rule'], ['cornersStepped', 'Stepped corners'], ['cornersBracket', 'Bracket corners'], ['cornersWedge', 'Wedge corners']]).map((c) => ({ ...c, group: 'Around the page' })),
  ...choices([['headBox', 'Box'], ['headDouble', 'Double box'], ['headRules', 'Rules above and below'], ['headDotted', 'Dotted box'], ['headCorners', 'Corners']]).map((c) => ({ ...c, group: 'Around the heading' })),
];
const SAME = '';

const inches = (n: number) => n.toFixed(3);
const plain = (n: number) => String(n);

export function PrintSetup() {
  const style = useApp((s) => s.printStyle);
  const tree = useApp((s) => s.manuscript);
  const printSection = useApp((s) => s.printSection);
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);
  const { isOpen, toggle } = usePrintSections();
  const set = (next: PrintStyle) => getApp().setPrintStyle(next);

  const n = estimatePageCount(manuscriptWords(tree), style.page, style.bodyPt, style.leading, style);
  const chapter = printSection ? tree?.parts.flatMap((p) => p.chapters).find((c) => c.id === printSection) : undefined;
  const section = (title: string, children: React.ReactNode, marked?: boolean) => (
    <EditorSection key={title} title={title} open={isOpen(title)} onToggle={() => toggle(title)} setHere={marked}>
      {children}
    </EditorSection>
  );
  const picture = { projectId, folder };

  const { page } = style;
  const trim = trimSize(page.trimId);
  const W = trim.width;
  const H = trim.height;
  const look = style.look;
  const theme = findTheme(look.themeId);
  const problems = new Set(marginProblems(page, n, style).map((p) => p.edge));
  const effective = effectiveMargins(page, n, style);
  const raisedTop = effective.top > page.margins.top + 0.001;
  const raisedBottom = effective.bottom > page.margins.bottom + 0.001;
  const margin = (edge: keyof Margins, label: string) => (
    <Slider key={edge} label={label} value={page.margins[edge]} min={0.25} max={1.5} step={0.025} unit="″" warn={problems.has(edge)} onChange={(v) => set(withMargins(style, { [edge]: v }))} />
  );

  const ornamentRow = (place: OrnamentPlace, selectLabel: string, field: 'sceneBreak' | 'chapter' | 'part', rowLabel: string) => {
    const custom = style.customOrnaments[place];
    const value = look[field].ornament;
    return (
      <div className="ps-ornament" key={place}>
        {custom.file ? (
          <p className="ps-line">{selectLabel}</p>
        ) : (
          <Select label={selectLabel} value={value} choices={printOrnamentChoices} onChange={(v) => set(withLook(style, field, { ornament: v }))} />
        )}
        {custom.file ? (
          <div className="ps-artwork" data-testid={`ornament-${place}`}>
            <span className="ps-artwork-label">{rowLabel}</span>
            <span className="ps-file" title={custom.file}>
              {custom.file}
            </span>
            <button className="ui-btn ui-btn-outline" aria-label={`Remove the custom ${rowLabel.toLowerCase()}`} onClick={() => void removeOrnament(place)}>
              Remove
            </button>
            <Slider label="Width" value={custom.widthEm} min={0.5} max={36} step={0.25} unit="em" onChange={(v) => set(withCustomOrnament(style, place, { widthEm: v }))} />
          </div>
        ) : (
          <button className="ui-btn ui-btn-outline ps-choose" onClick={() => void chooseOrnament(place)}>
            {rowLabel} — choose an image…
          </button>
        )}
      </div>
    );
  };

  const verso = style.chapterVerso;
  const art = style.chapterArt;
  const versoB = versoBox(verso.placement, page, n, style);
  const artB = artBox(art.placement, page, n, style);

  return (
    <div className="print-setup" data-testid="print-setup">
      <h3>Print setup</h3>
      <div className="ps-group">
        <h4>The whole book</h4>
        <Note>Applies to every chapter.</Note>
      </div>

      {section(
        'Theme',
        <>
          <div className="ps-themes">
            {bookThemes.map((t) => (
              <button key={t.id} className={`ui-btn ${look.themeId === t.id ? 'ui-btn-solid' : 'ui-btn-outline'}`} title={t.hint} aria-pressed={look.themeId === t.id} onClick={() => set(withTheme(style, t.id))}>
                {t.label}
              </button>
            ))}
          </div>
          <p className="ps-line" data-testid="theme-line">
            {theme ? theme.hint : 'Custom — picking a theme replaces every type setting below.'}
          </p>
          <Note>
            The printed book has its own theme, separate from the ebook's. A face drawn for a backlit screen sets far too large at the same point size on paper, so the two rarely want the same answer.
          </Note>
        </>,
      )}

      {section(
        'Paper',
        <>
          <Select label="Trim size" value={page.trimId} choices={trimSizes.map((t) => ({ value: t.id, label: t.label }))} onChange={(v) => set(withPage(style, { trimId: v }))} />
          <Tick label="Print on an oversized sheet for bleed" checked={page.bleed} onChange={(v) => set(withPage(style, { bleed: v }))} />
          <Note>
            {page.bleed
              ? `Pages are ${inches(W + 0.125)}″ × ${inches(H + 0.25)}″ rather than ${plain(W)}″ × ${plain(H)}″, and the printer cuts the extra away. Choose this only if artwork runs to an edge, and choose bleed at your printer to match — a file that disagrees with the setting there prints wrong rather than failing. Text margins also rise to at least ${inches(0.375)}″ from the trim on the outside, top and bottom.`
              : `Pages are ${plain(W)}″ × ${plain(H)}″ exactly, and nothing may reach an edge. Switch this on only if artwork runs off the page — it prints on a larger sheet that the printer cuts down, and raises the minimum margins to ${inches(0.375)}″.`}
          </Note>
        </>,
      )}

      {section(
        'Margins',
        <>
          <Note>
            At about {n} pages the inside margin must be at least {inches(minimumGutter(n))}″. A gutter an eighth of an inch too small is the commonest reason an interior is rejected.
          </Note>
          {margin('inside', 'Inside (spine)')}
          {margin('outside', 'Outside')}
          {margin('top', 'Top')}
          {margin('bottom', 'Bottom')}
          {(raisedTop || raisedBottom) && (
            <Note>
              {raisedTop && `The top is set to ${inches(effective.top)}″ to leave room for the running head. `}
              {raisedBottom && `The bottom is set to ${inches(effective.bottom)}″ to leave room for the page number. `}
              Raise them here to choose the space yourself.
            </Note>
          )}
          <Tick label="Widen the gutter as the book grows" checked={page.autoGutter} onChange={(v) => set(withPage(style, { autoGutter: v }))} />
          <Note>
            {page.autoGutter
              ? `On, so the inside margin follows the page count up to ${inches(minimumGutter(n) + 0.25)}″ — but never below what you set here.`
              : 'Off, so the inside margin stays exactly where you put it. A book that grows past a tier may then be rejected.'}
          </Note>
        </>,
      )}

      {section(
        'Type',
        <>
          <Tick label="Let pages fill, even with a stranded line" checked={style.fillPages} onChange={(v) => set({ ...style, fillPages: v })} />
          <Note>
            {style.fillPages
              ? 'On. A line left alone at the top or bottom of a page stays where it falls, so pages fill and facing pages more often end level. The cost is the occasional stranded line.'
              : 'Off, which is the older convention. A line left alone is pushed to the next page, which leaves the page it came from a little short.'}
          </Note>
          <Slider label="Body size" value={style.bodyPt} min={9} max={14} step={0.5} unit="pt" onChange={(v) => set({ ...style, bodyPt: v })} />
          <Note>A real measurement, unlike the ebook's multiple. Paper does not reflow, so the size you choose is the size it is printed at.</Note>
          <Slider label="Leading" value={style.leading} min={1.1} max={2} step={0.05} unit="×" onChange={(v) => set({ ...style, leading: v })} />
          <Slider label="Paragraph indent" value={style.indentEm} min={0} max={3} step={0.1} unit="em" onChange={(v) => set({ ...style, indentEm: v })} />
          <Tick label="Justify text" checked={style.justified} onChange={(v) => set({ ...style, justified: v })} />
          <Tick label="Hyphenate" checked={style.hyphenate} onChange={(v) => set({ ...style, hyphenate: v })} />
          <Note>Justified text without hyphenation opens rivers of white space on a narrow measure. Turn both off together, or neither.</Note>
        </>,
      )}

      {section(
        'Running heads and folios',
        <>
          <Select
            label="Running head"
            value={style.runningHead}
            choices={choices([['none', 'None'], ['author-title', 'Author / Title'], ['title-chapter', 'Title / Chapter'], ['author-chapter', 'Author / Chapter']])}
            onChange={(v) => set({ ...style, runningHead: v })}
          />
          <Select
            label="Page number"
            value={style.folio}
            choices={choices([['bottom-center', 'Bottom center'], ['bottom-outside', 'Bottom outside'], ['top-outside', 'Top outside']])}
            onChange={(v) => set({ ...style, folio: v })}
          />
          <Tick label="Number chapter opening pages" checked={style.dropFolio} onChange={(v) => set({ ...style, dropFolio: v })} />
          <Note>
            {!style.dropFolio
              ? 'A chapter opener carries nothing at all. Both conventions are used in trade books.'
              : style.folio === 'top-outside'
                ? 'A drop folio: the number moves to the foot on a chapter opener, the head being given over to the title.'
                : 'The number appears on a chapter opener as well as on ordinary pages.'}
          </Note>
          <Note>
            The verso carries the running head first, the recto second. Neither appears on a chapter opener, where the title is the head, nor on a blank page inserted to start a chapter. The title page and any front matter before the first section are never numbered.
          </Note>
        </>,
      )}

      {section(
        'Faces',
        <>
          <Select label="Body" value={look.body.fontId} choices={fontChoices(false)} onChange={(v) => set(withLook(style, 'body', { fontId: v }))} />
          <Select label="Chapter titles" value={look.chapter.fontId} choices={fontChoices(true)} onChange={(v) => set(withLook(style, 'chapter', { fontId: v }))} />
          <Select label="Title page" value={look.titlePage.fontId} choices={fontChoices(true)} onChange={(v) => set(withLook(style, 'titlePage', { fontId: v }))} />
          <Note>
            A point measures the em box, not the letters. Libre Baskerville and Literata have large x-heights and set much bigger than EB Garamond at the same size — expect to drop the body size by a point or more when choosing one.
          </Note>
        </>,
      )}

      {section(
        'Chapter titles',
        <>
          <Select label="Case" value={look.chapter.case} choices={caseChoices} onChange={(v) => set(withLook(style, 'chapter', { case: v }))} />
          <Select label="Alignment" value={look.chapter.align} choices={choices([['left', 'Left'], ['center', 'Center']])} onChange={(v) => set(withLook(style, 'chapter', { align: v }))} />
          <Slider label="Opener spacing" value={look.chapter.openerGapEm} min={0.5} max={5} step={0.1} unit="em" onChange={(v) => set(withLook(style, 'chapter', { openerGapEm: v }))} />
        </>,
      )}

      {section(
        'Drop cap',
        <>
          <Select label="Style" value={look.chapter.dropCap} choices={dropCapChoices} onChange={(v) => set(withLook(style, 'chapter', { dropCap: v }))} />
          {look.chapter.dropCap !== 'none' && (
            <>
              <Select label="Depth" value={String(look.chapter.dropCapLines)} choices={lineChoices} onChange={(v) => set(withLook(style, 'chapter', { dropCapLines: Number(v) }))} />
              <Select label="Face" value={look.chapter.dropCapFontId} choices={fontChoices(true)} onChange={(v) => set(withLook(style, 'chapter', { dropCapFontId: v }))} />
              <Note>A chapter opening on a dash or a bracket loses its initial rather than enlarging the punctuation. An opening quotation mark is pulled into it.</Note>
            </>
          )}
        </>,
      )}

      {section(
        'Ornaments',
        <>
          {ornamentRow('scene', 'Scene break', 'sceneBreak', 'Scene break artwork')}
          {ornamentRow('chapter', 'Chapter opener', 'chapter', 'Chapter opener artwork')}
          {ornamentRow('part', 'Part page', 'part', 'Part page artwork')}
          <Note>
            Your own artwork replaces the built-in mark for that break, in the printed book only — so the choice above it is hidden while one is set. An SVG stays sharp at any size; a photograph will not, and color is usually printed as gray. A band is sized to its own proportions when you choose it.
          </Note>
          <Slider label="Chapter opener" value={style.chapterOrnamentScale} min={0.5} max={2.5} step={0.05} unit="×" onChange={(v) => set({ ...style, chapterOrnamentScale: v })} />
          <Slider label="Scene break" value={style.sceneOrnamentScale} min={0.5} max={2.5} step={0.05} unit="×" onChange={(v) => set({ ...style, sceneOrnamentScale: v })} />
          <Slider label="Part mark" value={style.partOrnamentScale} min={0.5} max={2.5} step={0.05} unit="×" onChange={(v) => set({ ...style, partOrnamentScale: v })} />
          <Slider label="Scene break spacing" value={look.sceneBreak.gapEm} min={0.4} max={4} step={0.1} unit="em" onChange={(v) => set(withLook(style, 'sceneBreak', { gapEm: v }))} />

          <p className="ps-line ps-subhead">Facing page picture</p>
          <Select label="How it sits" value={verso.placement} choices={versoChoices} onChange={(v) => set(withChapterVerso(style, { placement: v }))} />
          {verso.placement !== 'none' && (
            <>
              <Select
                label="Which chapters"
                value={verso.when}
                choices={choices([['existing', 'Only where a blank page already falls'], ['always', 'Every chapter (adds up to two pages each)']])}
                onChange={(v) => set(withChapterVerso(style, { when: v }))}
              />
              <PictureBox {...picture} file={verso.file} empty="No picture chosen" onChoose={() => void chooseBookPicture('verso')} onRemove={() => void removeBookPicture('verso')} />
              <ArtReading {...picture} file={verso.file} box={versoB} showPrintsAt />
              <Note>
                {verso.placement === 'fillPage'
                  ? 'Reaches every edge, so the printer cuts through it — switch bleed on in Paper, or the edges risk a white sliver. A picture that is not the page’s proportions is filled and centered rather than stretched.'
                  : 'Sits inside the margins, framed by the page’s own white. What a map with a drawn border wants, and it needs no bleed.'}
              </Note>
            </>
          )}

          <p className="ps-line ps-subhead">Chapter opener artwork</p>
          <Select label="Placement" value={art.placement} choices={bookArtChoices} onChange={(v) => set(withChapterArt(style, { placement: v }))} />
          {art.placement !== 'none' && (
            <>
              <PictureBox {...picture} file={art.file} empty="No artwork chosen" onChoose={() => void chooseBookPicture('art')} onRemove={() => void removeBookPicture('art')} />
              <ArtReading {...picture} file={art.file} box={artB} showPrintsAt />
            </>
          )}
          {(art.placement === 'bannerBleed' || art.placement === 'fullPage') && (
            <Note>This placement runs off the paper, so bleed is on for the whole book. Every page grows and the text block narrows slightly, which can change the page count.</Note>
          )}
          {artB?.crops && <Note>Artwork of a different shape is cropped to fill, not squashed.</Note>}

          <p className="ps-line ps-subhead">Chapter opener frame</p>
          <Select label="Style" value={style.chapterFrame.style} choices={frameChoices} onChange={(v) => set({ ...style, chapterFrame: { ...style.chapterFrame, style: v } })} />
          <Note>
            In print an ornament is drawn artwork rather than a character, which is why it has a size of its own — and why the printed marks differ from the ebook's, where a glyph survives whatever a reader does to it.
          </Note>
        </>,
      )}

      {section(
        'Contents',
        <>
          <Tick label="Print a contents page" checked={style.contents} onChange={(v) => set({ ...style, contents: v })} />
          <Note>
            {style.contents
              ? 'Parts and chapters, with the page each begins on. It sits last in the front matter, carries no page number of its own, and lists back matter but not front — a reader has already passed that.'
              : 'Off, which is usual for a novel. A contents page is a habit of non-fiction, and few readers look up chapter nine of a story.'}
          </Note>
          {style.contents && (
            <>
              <Select
                label="Each entry shows"
                value={style.contentsEntry}
                choices={choices([['both', 'Chapter One · The Beginning'], ['heading', 'Chapter One'], ['subheading', 'The Beginning']])}
                onChange={(v) => set({ ...style, contentsEntry: v })}
              />
              <Note>A chapter whose title is its own heading lists that title, whichever of these is chosen — so nothing is ever listed as an empty line.</Note>
            </>
          )}
        </>,
      )}

      {section(
        'Chapter openers',
        <>
          <Tick label="Start chapters on a right hand page" checked={style.chaptersRecto} onChange={(v) => set({ ...style, chaptersRecto: v })} />
          <Note>
            {style.chaptersRecto
              ? 'On, which is what a printed novel does. A blank left hand page is inserted where one is needed, and carries no number.'
              : 'Off, so a chapter simply begins on the next page. This makes a shorter book.'}
          </Note>
          <Slider label="Title sits down the page" value={style.chapterSink} min={0} max={45} step={1} unit="%" onChange={(v) => set({ ...style, chapterSink: v })} />
        </>,
      )}

      {chapter && <ChapterOverridesPanel chapter={chapter} style={style} pages={n} section={section} picture={picture} />}

      {section(
        'About these settings',
        <>
          <Note>
            Everything here belongs to the printed edition alone. Changing a face or an ornament does not touch the ebook, and picking a theme in the formatter does not retypeset the paperback.
          </Note>
          <Note>
            What is <em>in</em> the book is still shared: chapters, front matter and headings come from the list on the left, so the two editions cannot fall out of step about their contents.
          </Note>
        </>,
      )}
    </div>
  );
}

function ChapterOverridesPanel(props: {
  chapter: ChapterNode;
  style: PrintStyle;
  pages: number;
  section: (title: string, children: React.ReactNode, marked?: boolean) => React.ReactNode;
  picture: { projectId: string | null; folder: string | null };
}) {
  const { chapter, style, pages, section, picture } = props;
  const o = cleanOverrides(chapter.print);
  const setKey = <K extends OverrideKey>(key: K, value: NonNullable<typeof o>[K] | undefined) =>
    void getApp().patchChapter(chapter.id, { print: withOverride(o, key, value) });
  const look = style.look;
  const ornamentChoices = (bookValue: string): Choice[] => [{ value: SAME, label: sameAsBook(ornamentLabel(bookValue)) }, ...printOrnamentChoices];
  const effectiveDropCap = o?.dropCap ?? look.chapter.dropCap;
  const verso = o?.verso;
  const art = o?.art;

  return (
    <div className="ps-overrides" data-testid="chapter-overrides">
      <div className="ps-group">
        <h4>Chapter overrides</h4>
        <Note>Only this chapter. Everything else follows the book.</Note>
        {hasOverrides(o) && (
          <button className="ui-btn ui-btn-outline" onClick={() => void getApp().patchChapter(chapter.id, { print: undefined })}>
            Clear
          </button>
        )}
      </div>
      {section(
        'Facing page picture',
        <>
          <Select
            label="How it sits"
            value={verso ? verso.placement : SAME}
            choices={[{ value: SAME, label: sameAsBook(versoLabels[style.chapterVerso.placement] ?? 'None') }, ...versoChoices]}
            onChange={(v) => setKey('verso', v === SAME ? undefined : verso ? { ...verso, placement: v } : versoOverride(style, v))}
          />
          {verso && verso.placement !== 'none' && (
            <>
              <PictureBox {...picture} file={verso.file} empty="No picture chosen" onChoose={() => void chooseChapterPicture(chapter.id, 'verso')} />
              <ArtReading {...picture} file={verso.file} box={versoBox(verso.placement, style.page, pages, style)} showPrintsAt={!!verso.file} />
            </>
          )}
          <Note>A facing picture adds leaves, so it shows in the full book rather than here.</Note>
        </>,
        !!verso,
      )}
      {section(
        'Chapter opener artwork',
        <>
          <Select
            label="Placement"
            value={art ? art.placement : SAME}
            choices={[{ value: SAME, label: sameAsBook(artLabels[style.chapterArt.placement] ?? 'None') }, ...chapterArtChoices]}
            onChange={(v) => setKey('art', v === SAME ? undefined : art ? { ...art, placement: v } : artOverride(style, v))}
          />
          {art && art.placement !== 'none' && (
            <>
              <PictureBox {...picture} file={art.file} empty="No artwork chosen" onChoose={() => void chooseChapterPicture(chapter.id, 'art')} />
              <ArtReading {...picture} file={art.file} box={artBox(art.placement, style.page, pages, style)} showPrintsAt={!!art.file} />
            </>
          )}
        </>,
        !!art,
      )}
      {section(
        'Ornaments',
        <>
          <Select label="Chapter opener" value={o?.ornament ?? SAME} choices={ornamentChoices(look.chapter.ornament)} onChange={(v) => setKey('ornament', v === SAME ? undefined : v)} />
          <Select label="Scene break" value={o?.sceneOrnament ?? SAME} choices={ornamentChoices(look.sceneBreak.ornament)} onChange={(v) => setKey('sceneOrnament', v === SAME ? undefined : v)} />
        </>,
        o?.ornament !== undefined || o?.sceneOrnament !== undefined,
      )}
      {section(
        'Drop cap',
        <>
          <Select
            label="Style"
            value={o?.dropCap ?? SAME}
            choices={[{ value: SAME, label: sameAsBook(dropCapLabel(look.chapter.dropCap)) }, ...dropCapChoices]}
            onChange={(v) => setKey('dropCap', v === SAME ? undefined : v)}
          />
          {effectiveDropCap !== 'none' && (
            <Select
              label="Lines deep"
              value={o?.dropCapLines !== undefined ? String(o.dropCapLines) : SAME}
              choices={[{ value: SAME, label: sameAsBook(String(look.chapter.dropCapLines)) }, ...lineChoices]}
              onChange={(v) => setKey('dropCapLines', v === SAME ? undefined : Number(v))}
            />
          )}
        </>,
        o?.dropCap !== undefined || o?.dropCapLines !== undefined,
      )}
    </div>
  );
}
