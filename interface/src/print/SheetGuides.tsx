// Trim, safe area and text block drawn over a typeset page.
import type { Sheet } from './bridge';
import { guideBoxes, type GuideKind } from './sections';

export const guideLooks: Record<GuideKind, { label: string; tip: string; border: string }> = {
  trim: { label: 'Trim', tip: 'Where the printer cuts', border: '1px dashed rgba(214,84,84,0.8)' },
  safe: { label: 'Safe area', tip: "The printer's minimum margin — nothing may cross this", border: '1px dashed rgba(90,140,225,0.85)' },
  text: { label: 'Your margins', tip: 'Where the text block sits, as set in the panel', border: '1px dotted rgba(120,170,110,0.9)' },
};

const edges = ['top', 'right', 'bottom', 'left'] as const;

/**
 * The boxes let the pointer through to the page; only thin strips along their lines take it, so a line's
 * tip shows where the line is drawn. Each box is named with its meaning for a screen reader.
 */
export function SheetGuides({ sheet, side, show }: { sheet: Sheet; side: 'recto' | 'verso'; show: Record<GuideKind, boolean> }) {
  return (
    <div className="sheet-guides" role="group" aria-label="Guides">
      {guideBoxes(sheet, side, show).map((b) => (
        <div
          key={b.kind}
          className={`sheet-guide guide-${b.kind}`}
          role="img"
          aria-label={`${guideLooks[b.kind].label}: ${guideLooks[b.kind].tip}`}
          title={guideLooks[b.kind].tip}
          style={{ top: `${b.top}%`, bottom: `${b.bottom}%`, left: `${b.left}%`, right: `${b.right}%`, border: guideLooks[b.kind].border }}
        >
          {edges.map((edge) => (
            <span key={edge} className={`sheet-guide-edge edge-${edge}`} />
          ))}
        </div>
      ))}
    </div>
  );
}
