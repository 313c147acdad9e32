// The sprint strip at the top of the right-hand panel, and the dialog when a sprint ends.
import { useEffect } from 'react';
import { Square } from 'lucide-react';
import { getApp, manuscriptWords, useApp } from '../store';
import { Modal } from '../ui/Modal';
import { formatNumber, formatRemaining, resultLine, sprintProgress } from './progress';
import { useNow } from './useNow';

function useSprintProgress() {
  const sprint = useApp((s) => s.sprint);
  const words = useApp((s) => manuscriptWords(s.manuscript));
  const now = useNow(!!sprint && sprint.endedAt === null);
  return { sprint, progress: sprint ? sprintProgress(sprint, now, words) : null };
}

export function SprintBar() {
  const { sprint, progress } = useSprintProgress();

  useEffect(() => {
    if (sprint && sprint.endedAt === null && progress?.remaining === 0) getApp().finishSprint();
  }, [sprint, progress?.remaining]);

  if (!sprint || !progress) return null;
  if (sprint.endedAt !== null) {
    return (
      <div className="sprint-bar ended" data-testid="sprint-bar">
        <strong>{progress.goalMet ? 'Goal met' : 'Sprint over'}</strong>
        <span>{resultLine(sprint, progress)}</span>
        <button className="ui-btn" onClick={() => getApp().clearSprint()}>Done</button>
      </div>
    );
  }
  return (
    <div className="sprint-bar" data-testid="sprint-bar">
      <div className="sprint-row">
        <span className="sprint-time">{formatRemaining(progress.remaining)}</span>
        <span className="sprint-words">
          {formatNumber(progress.words)}
          {sprint.goal ? ` / ${formatNumber(sprint.goal)}` : ''} words
        </span>
        <button className="ui-icon-btn ui-icon-btn-sm" title="Stop the sprint" aria-label="Stop the sprint" onClick={() => getApp().stopSprint()}>
          <Square size={13} aria-hidden />
        </button>
      </div>
      <div className="sprint-track">
        <div className="sprint-fill" style={{ width: `${progress.timeFraction * 100}%` }} />
      </div>
      {progress.goalFraction !== null && (
        <div className="sprint-track">
          <div className={`sprint-fill goal${progress.goalMet ? ' met' : ''}`} style={{ width: `${progress.goalFraction * 100}%` }} />
        </div>
      )}
    </div>
  );
}

export function SprintEndDialog() {
  const { sprint, progress } = useSprintProgress();
  if (!sprint || !progress || sprint.endedAt === null) return null;
  const hasGoal = sprint.goal !== null && sprint.goal > 0;
  const short = hasGoal && !progress.goalMet ? ` · ${formatNumber(sprint.goal! - progress.words)} short` : '';
  const done = () => getApp().clearSprint();
  return (
    <Modal
      title={progress.goalMet ? 'Goal met' : 'Sprint finished'}
      onClose={done}
      footer={
        <>
          <button className="ui-btn ui-btn-outline" onClick={() => getApp().startSprint(sprint.minutes, sprint.goal)}>Again</button>
          <button className="ui-btn ui-btn-solid" onClick={done}>Done</button>
        </>
      }
    >
      <div className="sprint-result">
        <span className="sprint-result-words">{formatNumber(progress.words)}</span>
        {hasGoal ? ` of ${formatNumber(sprint.goal!)}` : ''} words
      </div>
      <p className="confirm-body">
        {resultLine(sprint, progress)}
        {short}
      </p>
    </Modal>
  );
}

/** The small clock beside the focus-mode exit button. */
export function SprintClock() {
  const sprint = useApp((s) => s.sprint);
  const now = useNow(!!sprint && sprint.endedAt === null);
  if (!sprint) return null;
  const left = sprint.startedAt + sprint.minutes * 60000 - now;
  return <span className="sprint-clock">{sprint.endedAt !== null || left <= 0 ? 'Time' : formatRemaining(left)}</span>;
}
