// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { LiveInput, LiveTextArea, TYPING_PAUSE_MS } from './LiveField';
import { flushPendingWrites, sendPendingWritesOnLeaving } from '../db/pending';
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

describe('fields that store after a pause', () => {
  const target = { kind: 'scene', id: 's1', key: 'synopsis' };
  it('store 300 ms after typing stops, keep their text over outside changes, and store on blur', async () => {
    vi.useFakeTimers();
    const commits: string[] = [];
    function Field() {
      const [value, setValue] = useState('a');
      return (
        <>
          <LiveInput aria-label="f" value={value} pause={TYPING_PAUSE_MS} onText={(t) => commits.push(t)} target={target} />
          <button onClick={() => setValue('outside')}>outside</button>
        </>
      );
    }
    render(<Field />);
    const field = screen.getByLabelText('f') as HTMLInputElement;
    fireEvent.focus(field);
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
    await act(async () => {});
    expect(commits).toEqual(['abc', 'abcd']);
  });

  it('a save, switch or close waits for what was typed until its write is stored, at any pause', async () => {
    for (const pause of [0, TYPING_PAUSE_MS, Infinity]) {
      const started: string[] = [];
      const finish: (() => void)[] = [];
      const slowly = (t: string) => {
        started.push(t);
        return new Promise<void>((done) => finish.push(done));
      };
      function Host() {
        // The store echoes what was stored once the write is done.
        const [value, set] = useState('');
        return <LiveTextArea aria-label="s" value={value} pause={pause} onText={(t) => slowly(t).then(() => set(t))} target={target} />;
      }
      render(<Host />);
      const field = screen.getByLabelText('s') as HTMLTextAreaElement;
      fireEvent.focus(field);
      fireEvent.change(field, { target: { value: 'She leaves before the tide turns.' } });
      let flushed = false;
      const flushing = flushPendingWrites().then(() => (flushed = true));
      await act(async () => {});
      expect([pause, started, flushed]).toEqual([pause, ['She leaves before the tide turns.'], false]);
      await act(async () => finish.forEach((f) => f()));
      await flushing;
      expect([pause, flushed]).toEqual([pause, true]);
      cleanup();
    }
  });

  it('a late save never moves the text or the caret of a field being typed in, at any pause, in either kind of field', async () => {
    const kinds = [
      ['line', LiveInput],
      ['text', LiveTextArea],
    ] as const;
    for (const [name, Field] of kinds) {
      for (const pause of [0, TYPING_PAUSE_MS, Infinity]) {
        let setOutside: (v: string) => void = () => {};
        const stored: string[] = [];
        function Host() {
          const [value, set] = useState('Part one');
          setOutside = set;
          return <Field aria-label="t" value={value} pause={pause} onText={(t: string) => stored.push(t)} target={target} />;
        }
        render(<Host />);
        const field = screen.getByLabelText('t') as HTMLInputElement | HTMLTextAreaElement;
        field.focus();
        fireEvent.focus(field);
        // Every text the field itself sends, and the same title typed elsewhere, arrive late.
        const late = ['Part one', 'T', 'Th', 'The', 'The r', 'Elsewhere', ''];
        fireEvent.change(field, { target: { value: 'The road' } });
        field.setSelectionRange(0, 3);
        for (const text of late) {
          act(() => setOutside(text));
          await act(async () => {});
          expect([name, pause, text, field.value, field.selectionStart, field.selectionEnd]).toEqual([name, pause, text, 'The road', 0, 3]);
        }
        // Leaving stores what it shows, which then stands.
        fireEvent.blur(field);
        await act(async () => {});
        expect([name, pause, stored.at(-1)]).toEqual([name, pause, 'The road']);
        cleanup();
      }
    }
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
