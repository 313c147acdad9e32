// The few print settings this view offers for now: trim size and type size. Each edit builds a new
// style from the current one, and the store writes it 800 ms after the last change.
import { getApp, useApp } from '../store';
import { trimSizes, withPage } from './style';

export function PrintSetupBasics() {
  const style = useApp((s) => s.printStyle);
  const set = getApp().setPrintStyle;
  return (
    <div className="print-setup" data-testid="print-setup">
      <h3>Print setup</h3>
      <label>
        Trim size
        <select value={style.page.trimId} onChange={(e) => set(withPage(style, { trimId: e.target.value }))}>
          {trimSizes.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
          {!trimSizes.some((t) => t.id === style.page.trimId) && <option value={style.page.trimId}>{style.page.trimId}</option>}
        </select>
      </label>
      <label>
        Body size
        <select value={String(style.bodyPt)} onChange={(e) => set({ ...style, bodyPt: Number(e.target.value) })}>
          {[9, 9.5, 10, 10.5, 11, 11.5, 12, 12.5, 13].map((pt) => (
            <option key={pt} value={String(pt)}>
              {pt} pt
            </option>
          ))}
          {![9, 9.5, 10, 10.5, 11, 11.5, 12, 12.5, 13].includes(style.bodyPt) && <option value={String(style.bodyPt)}>{style.bodyPt} pt</option>}
        </select>
      </label>
    </div>
  );
}
