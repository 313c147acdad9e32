// The "Book style" editor beside the ebook view: every setting of the look, grouped in sections. A
// hand-made change makes the look `custom`; choosing a theme replaces every setting.
import { getApp, useApp } from '../store';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, TYPING_PAUSE_MS } from '../ui/LiveField';
import { EditorSection, SelectControl, SliderControl, TickControl, useOpenSections } from '../ui/EditorSections';
import { bookFonts, bookThemes, ebookOrnaments, themeStyle, type BookStyle, type TextCase } from './style';

const allFonts = bookFonts.map((f) => [f.id, f.label] as const);
const textFonts = bookFonts.filter((f) => !f.display).map((f) => [f.id, f.label] as const);
const ornaments = ebookOrnaments.map((o) => [o.id, o.label] as const);
const cases: (readonly [TextCase, string])[] = [
  ['title', 'Title Case'],
  ['upper', 'UPPERCASE'],
  ['smallcaps', 'Small Caps'],
];

const dropCapHints: Record<string, string> = {
  sunken: 'The initial drops into the paragraph and the text wraps around it.',
  raised: 'The initial sits on the first line and rises above it; text does not wrap.',
};

export function BookStyleEditor() {
  const style = useApp((s) => s.bookStyle);
  const content = useApp((s) => s.bookContent);
  const projectId = useApp((s) => s.bookSeededFor);
  const { isOpen, toggle } = useOpenSections('novel-app:bookSections', ['Theme', 'Body text']);
  const change = (edit: (draft: BookStyle) => void) => {
    const draft = structuredClone(style);
    edit(draft);
    draft.themeId = 'custom';
    getApp().setBookStyle(draft);
  };
  const theme = bookThemes.find((t) => t.id === style.themeId);
  const section = (title: string, body: React.ReactNode) => (
    <EditorSection key={title} title={title} open={isOpen(title)} onToggle={() => toggle(title)}>
      {body}
    </EditorSection>
  );
  const { body, chapter, part, titlePage } = style;

  return (
    <div className="book-style-editor" data-testid="book-style-editor">
      <h2 className="book-style-title">Book style</h2>
      {section(
        'Theme',
        <>
          <div className="theme-buttons">
            {bookThemes.map((t) => (
              <button
                key={t.id}
                className={`ui-btn ui-btn-outline${t.id === style.themeId ? ' ui-btn-on' : ''}`}
                aria-pressed={t.id === style.themeId}
                onClick={() => getApp().setBookStyle(themeStyle(t.id))}
              >
                {t.label}
              </button>
            ))}
          </div>
          <p className="hint">{theme ? theme.hint : 'Custom — picking a theme replaces every setting below.'}</p>
        </>,
      )}
      {section(
        'Typesetting',
        <>
          <TickControl label="Smart punctuation" checked={style.smartPunctuation} onChange={(v) => change((d) => (d.smartPunctuation = v))} />
          <p className="hint">Curls quotes and apostrophes and joins ellipses, on the way out only. Your manuscript keeps whatever you typed.</p>
        </>,
      )}
      {section(
        'Body text',
        <>
          <SelectControl label="Font" value={body.fontId} options={textFonts} onChange={(v) => change((d) => (d.body.fontId = v))} />
          <SliderControl label="Size" value={body.sizeEm} min={0.8} max={1.4} step={0.05} unit="×" onChange={(v) => change((d) => (d.body.sizeEm = v))} />
          <p className="hint">A multiple of the reader's own size, not a fixed one. 1.00× means exactly what they chose.</p>
          <SliderControl label="Line spacing" value={body.lineHeight} min={1.1} max={2.2} step={0.05} onChange={(v) => change((d) => (d.body.lineHeight = v))} />
          <SliderControl label="Paragraph indent" value={body.indentEm} min={0} max={3} step={0.1} unit="em" onChange={(v) => change((d) => (d.body.indentEm = v))} />
          <TickControl label="Justify text" checked={body.justified} onChange={(v) => change((d) => (d.body.justified = v))} />
        </>,
      )}
      {section(
        'Chapter openers',
        <>
          <SelectControl label="Font" value={chapter.fontId} options={allFonts} onChange={(v) => change((d) => (d.chapter.fontId = v))} />
          <SliderControl label="Size" value={chapter.sizeEm} min={1} max={3} step={0.05} unit="×" onChange={(v) => change((d) => (d.chapter.sizeEm = v))} />
          <SelectControl label="Case" value={chapter.case} options={cases} onChange={(v) => change((d) => (d.chapter.case = v))} />
          <SelectControl
            label="Alignment"
            value={chapter.align}
            options={[['left', 'Left'], ['center', 'Center']] as const}
            onChange={(v) => change((d) => (d.chapter.align = v))}
          />
          <SliderControl label="Space above" value={chapter.spaceAbovePct} min={0} max={45} step={1} unit="%" onChange={(v) => change((d) => (d.chapter.spaceAbovePct = v))} />
          <SelectControl label="Ornament" value={chapter.ornament} options={ornaments} onChange={(v) => change((d) => (d.chapter.ornament = v))} />
          {chapter.ornament !== 'none' && (
            <SelectControl
              label="Ornament position"
              value={chapter.ornamentPosition}
              options={[['above', 'Above title'], ['below', 'Below title']] as const}
              onChange={(v) => change((d) => (d.chapter.ornamentPosition = v))}
            />
          )}
        </>,
      )}
      {section(
        'Drop cap',
        <>
          <SelectControl
            label="Style"
            value={chapter.dropCap}
            options={[['none', 'None'], ['sunken', 'Sunken'], ['raised', 'Raised']] as const}
            onChange={(v) => change((d) => (d.chapter.dropCap = v))}
          />
          {chapter.dropCap !== 'none' && (
            <>
              <SelectControl
                label="Depth"
                value={chapter.dropCapLines}
                options={[[2, '2 lines'], [3, '3 lines'], [4, '4 lines']] as const}
                onChange={(v) => change((d) => (d.chapter.dropCapLines = v))}
              />
              <SelectControl label="Font" value={chapter.dropCapFontId} options={allFonts} onChange={(v) => change((d) => (d.chapter.dropCapFontId = v))} />
            </>
          )}
          {dropCapHints[chapter.dropCap] && <p className="hint">{dropCapHints[chapter.dropCap]}</p>}
        </>,
      )}
      {section(
        'Scene breaks',
        <>
          <SelectControl label="Ornament" value={style.sceneBreak.ornament} options={ornaments} onChange={(v) => change((d) => (d.sceneBreak.ornament = v))} />
          <p className="hint">None leaves an unmarked blank line.</p>
        </>,
      )}
      {section(
        'Part pages',
        <>
          <SelectControl label="Font" value={part.fontId} options={allFonts} onChange={(v) => change((d) => (d.part.fontId = v))} />
          <SliderControl label="Size" value={part.sizeEm} min={1.2} max={4} step={0.05} unit="×" onChange={(v) => change((d) => (d.part.sizeEm = v))} />
          <SelectControl label="Case" value={part.case} options={cases} onChange={(v) => change((d) => (d.part.case = v))} />
          <SliderControl label="Space above" value={part.spaceAbovePct} min={0} max={50} step={1} unit="%" onChange={(v) => change((d) => (d.part.spaceAbovePct = v))} />
          <SelectControl label="Ornament" value={part.ornament} options={ornaments} onChange={(v) => change((d) => (d.part.ornament = v))} />
        </>,
      )}
      {section(
        'Title page',
        <>
          <TickControl label="Include a title page" checked={content.titlePage} onChange={(v) => getApp().setBookContent({ titlePage: v })} />
          {content.titlePage && (
            <>
              <SelectControl label="Font" value={titlePage.fontId} options={allFonts} onChange={(v) => change((d) => (d.titlePage.fontId = v))} />
              <SliderControl label="Title size" value={titlePage.titleSizeEm} min={1.5} max={4.5} step={0.05} unit="×" onChange={(v) => change((d) => (d.titlePage.titleSizeEm = v))} />
              <SelectControl label="Case" value={titlePage.case} options={cases} onChange={(v) => change((d) => (d.titlePage.case = v))} />
              <SliderControl label="Space above" value={titlePage.spaceAbovePct} min={0} max={45} step={1} unit="%" onChange={(v) => change((d) => (d.titlePage.spaceAbovePct = v))} />
            </>
          )}
        </>,
      )}
      {section(
        'Headings',
        <>
          {(
            [
              ['chapterHeading', 'Chapter heading'],
              ['chapterSubheading', 'Subheading'],
              ['partHeading', 'Part heading'],
            ] as const
          ).map(([key, label]) => (
            <label key={key} className="ui-label">
              {label}
              <LiveInput
                key={`${key}-${projectId}`}
                className="ui-field"
                value={content[key]}
                pause={TYPING_PAUSE_MS}
                // Written at once rather than after the look's own pause, so the field knows when it is stored.
                onText={(v) => (getApp().setBookContent({ [key]: v }), getApp().flushStyles())}
                target={{ kind: 'bookContent', id: projectId ?? '', key }}
                onKeyDown={leaveOnEnterOrEscape}
              />
            </label>
          ))}
          <p className="hint">
            Tokens: <em>{'{n}'}</em> number, <em>{'{words}'}</em> number in words, <em>{'{roman}'}</em> roman numeral, <em>{'{title}'}</em> title,{' '}
            <em>{'{part}'}</em> part name. Clear the subheading to show the number alone.
          </p>
          <p className="hint">
            “Chapter <em>{'{words}'}</em>” sets <em>Chapter Nine</em>, and “<em>{'{roman}'}</em>” alone sets <em>IX</em>. Words are capitalized and
            hyphenated the way a book sets them: Forty-One, not forty one.
          </p>
        </>,
      )}
      {section(
        'About the preview',
        <p className="hint">
          Ebooks have no fixed pages, so there are no page numbers or running heads — a reader reflows the text to its own screen. Print layout comes
          with the PDF track.
        </p>,
      )}
    </div>
  );
}
