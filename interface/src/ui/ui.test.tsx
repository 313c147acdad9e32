// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { DebouncedInput } from './debounced';
import { LiveInput } from './LiveField';
import { sendPendingWritesOnLeaving } from '../db/pending';
import { Modal, useConfirm, usePrompt } from './Modal';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Asker({ kind, onAnswer }: { kind: 'confirm' | 'prompt'; onAnswer: (v: unknown) => void }) {
  const confirm = useConfirm();
  const prompt = usePrompt();
  return (
    <>
      <button onClick={async () => onAnswer(kind === 'confirm' ? await confirm.ask('Delete it?', 'Gone for good.') : await prompt.ask('Rename', 'Title', 'Old'))}>
        ask
      </button>
      {confirm.dialog}
      {prompt.dialog}
    </>
  );
}

describe('dialog kit', () => {
  it('confirms on Enter anywhere and refuses on Escape', async () => {
    const answers: unknown[] = [];
    render(<Asker kind="confirm" onAnswer={(v) => answers.push(v)} />);
    fireEvent.click(screen.getByText('ask'));
    expect(screen.getByRole('dialog', { name: 'Delete it?' }).textContent).toContain('Gone for good.');
    await act(async () => void fireEvent.keyDown(window, { key: 'Enter' }));
    fireEvent.click(screen.getByText('ask'));
    await act(async () => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(answers).toEqual([true, false]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes only the question on top when Escape is pressed over another dialog', async () => {
    const closed: string[] = [];
    function Outer() {
      const [open, setOpen] = useState(true);
      return open ? (
        <Modal title="Outer" onClose={() => (closed.push('outer'), setOpen(false))}>
          <Asker kind="confirm" onAnswer={(v) => closed.push(`confirm ${v}`)} />
        </Modal>
      ) : null;
    }
    render(<Outer />);
    fireEvent.click(screen.getByText('ask'));
    await act(async () => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(closed).toEqual(['confirm false']);
    expect(screen.getByRole('dialog', { name: 'Outer' })).toBeTruthy();
    await act(async () => void fireEvent.keyDown(window, { key: 'Escape' }));
    expect(closed).toEqual(['confirm false', 'outer']);
  });

  it('answers a prompt with trimmed text, or nothing when blank', async () => {
    const answers: unknown[] = [];
    render(<Asker kind="prompt" onAnswer={(v) => answers.push(v)} />);
    fireEvent.click(screen.getByText('ask'));
    const field = screen.getByPlaceholderText('Title') as HTMLInputElement;
    expect(field.value).toBe('Old');
    fireEvent.change(field, { target: { value: '  New title ' } });
    await act(async () => void fireEvent.keyDown(field, { key: 'Enter' }));
    fireEvent.click(screen.getByText('ask'));
    fireEvent.change(screen.getByPlaceholderText('Title'), { target: { value: '   ' } });
    await act(async () => void fireEvent.click(screen.getByText('Save')));
    expect(answers).toEqual(['New title', null]);
  });
});

describe('draft fields', () => {
  it('commits 300 ms after typing stops, keeps the draft over outside changes, and flushes on blur', () => {
    vi.useFakeTimers();
    const commits: string[] = [];
    function Field() {
      const [value, setValue] = useState('a');
      return (
        <>
          <DebouncedInput aria-label="f" value={value} onCommit={(t) => commits.push(t)} />
          <button onClick={() => setValue('outside')}>outside</button>
        </>
      );
    }
    render(<Field />);
    const field = screen.getByLabelText('f') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'ab' } });
    act(() => void vi.advanceTimersByTime(200));
    fireEvent.change(field, { target: { value: 'abc' } });
    fireEvent.click(screen.getByText('outside'));
    expect(field.value).toBe('abc');
    act(() => void vi.advanceTimersByTime(299));
    expect(commits).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(commits).toEqual(['abc']);
    fireEvent.change(field, { target: { value: 'abcd' } });
    fireEvent.blur(field);
    expect(commits).toEqual(['abc', 'abcd']);
  });
});

describe('live fields', () => {
  const target = { kind: 'event', id: 'e1', key: 'title' };
  it('store what they show on leaving, and keep it over older echoes of their own typing', async () => {
    const stored: string[] = [];
    let setOutside: (v: string) => void = () => {};
    function Field() {
      const [value, set] = useState('');
      setOutside = set;
      return <LiveInput aria-label="Title" value={value} onText={(t) => stored.push(t)} target={target} />;
    }
    const { unmount } = render(<Field />);
    const input = screen.getByLabelText('Title') as HTMLInputElement;
    fireEvent.focus(input);
    for (const t of ['a', 'ab', 'abc']) fireEvent.change(input, { target: { value: t } });
    await act(async () => {});
    // The store is still behind when the field is left: what it shows is stored once more.
    act(() => setOutside('ab'));
    fireEvent.blur(input);
    expect(stored).toEqual(['a', 'abc', 'abc']);
    expect(input.value).toBe('abc');
    // A late reload of an older text does not take characters back; the newest one settles it.
    act(() => setOutside('a'));
    expect(input.value).toBe('abc');
    act(() => setOutside('abc'));
    // After that, a change made elsewhere (an undo) shows.
    act(() => setOutside('x'));
    expect(input.value).toBe('x');
    // A field that goes away with typing the store has not caught up with stores it.
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: 'xy' } });
    unmount();
    await act(async () => {});
    expect(stored.at(-1)).toBe('xy');
  });

  it('keep one write on its way, the newest text following it, and send that at once when the page goes, keeping it for the next start', async () => {
    const started: string[] = [];
    const finish: (() => void)[] = [];
    const slowly = (t: string) => {
      started.push(t);
      return new Promise<void>((done) => finish.push(done));
    };
    const stop = sendPendingWritesOnLeaving(window);
    render(<LiveInput aria-label="Title" value="" onText={slowly} target={target} />);
    const input = screen.getByLabelText('Title') as HTMLInputElement;
    fireEvent.focus(input);
    for (const t of ['a', 'ab', 'abc', 'abcd']) fireEvent.change(input, { target: { value: t } });
    expect(started).toEqual(['a']);
    await act(async () => finish[0]());
    expect(started).toEqual(['a', 'abcd']);
    // A page that goes does not wait for the write before: the waiting text starts before it returns,
    // and is kept in local storage with the text last stored and the one on its way.
    fireEvent.change(input, { target: { value: 'abcde' } });
    window.dispatchEvent(new PageTransitionEvent('pagehide'));
    expect(started).toEqual(['a', 'abcd', 'abcde']);
    const kept = Object.keys(localStorage).filter((k) => k.startsWith('novel-app:unsent:'));
    expect(kept.map((k) => JSON.parse(localStorage.getItem(k)!))).toEqual([{ target, text: 'abcde', base: 'a', sending: 'abcd' }]);
    await act(async () => finish.forEach((f) => f()));
    expect(started).toEqual(['a', 'abcd', 'abcde']);
    // A page that comes back forgets the records; once every write is stored, leaving keeps nothing.
    window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));
    window.dispatchEvent(new PageTransitionEvent('pagehide'));
    expect(Object.keys(localStorage).filter((k) => k.startsWith('novel-app:unsent:'))).toEqual([]);
    stop();
  });
});
