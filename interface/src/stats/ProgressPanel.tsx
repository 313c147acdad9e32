// Words written per day over the last 30 days, or per month over the last 12.
import { useState } from 'react';
import { useApp } from '../store';
import { CHART, chartBars, dayLabel, formatNumber, monthLabel, periodEntries, summarise, type HistoryEntry } from './progress';

const fills = { up: 'var(--accent)', down: 'var(--danger)', zero: 'var(--line)' } as const;

function Chart({ entries }: { entries: HistoryEntry[] }) {
  return (
    <svg
      className="progress-chart"
      viewBox={`0 0 ${CHART.width} ${CHART.height}`}
      role="img"
      aria-label={`Words written across the last ${entries.length} entries`}
    >
      <line x1={0} x2={CHART.width} y1={CHART.baseline} y2={CHART.baseline} stroke="var(--line)" />
      {chartBars(entries).map((b) => (
        <rect key={b.key} x={b.x} y={b.y} width={b.width} height={b.height} rx={1} fill={fills[b.tone]} />
      ))}
    </svg>
  );
}

export function ProgressPanel() {
  const history = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId)?.wordHistory);
  const [mode, setMode] = useState<'days' | 'months'>('days');
  if (!history) return <p className="panel-empty">Nothing recorded yet. Writing is counted from today onwards.</p>;
  const entries = periodEntries(history, mode);
  const summary = summarise(entries);
  const label = mode === 'days' ? dayLabel : monthLabel;
  const last = entries[entries.length - 1];
  const week = entries.slice(-7).reduce((s, e) => s + e.words, 0);
  return (
    <div className="progress-panel" data-testid="progress-panel">
      <div className="progress-modes">
        <button className={`ui-chip-btn${mode === 'days' ? ' ui-btn-on' : ''}`} aria-pressed={mode === 'days'} onClick={() => setMode('days')}>30 days</button>
        <button className={`ui-chip-btn${mode === 'months' ? ' ui-btn-on' : ''}`} aria-pressed={mode === 'months'} onClick={() => setMode('months')}>12 months</button>
      </div>
      <div className="progress-big">
        {formatNumber(last?.words ?? 0)} <span>{mode === 'days' ? 'words today' : 'words this month'}</span>
      </div>
      {mode === 'days' && <div className="progress-week">{formatNumber(week)} this week</div>}
      <Chart entries={entries} />
      <div className="progress-axis">
        <span>{entries[0] && label(entries[0].key)}</span>
        <span>{last && label(last.key)}</span>
      </div>
      <dl className="progress-figures">
        <dt>{mode === 'days' ? 'Days written' : 'Months written'}</dt>
        <dd>
          {summary.written} of {entries.length}
        </dd>
        <dt>{mode === 'days' ? 'Average per writing day' : 'Average per month'}</dt>
        <dd>{formatNumber(summary.average)}</dd>
        <dt>{mode === 'days' ? 'Best day' : 'Best month'}</dt>
        <dd>{summary.best ? `${formatNumber(summary.best.words)} · ${label(summary.best.key)}` : '—'}</dd>
        <dt>Total this period</dt>
        <dd>{formatNumber(summary.total)}</dd>
      </dl>
    </div>
  );
}
