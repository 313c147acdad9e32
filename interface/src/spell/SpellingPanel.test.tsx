// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { appStore } from '../store';
import { fixtureBook } from '../compile/fixture';
import type { FlaggedWord } from './check';
import { latestOnly, type Speller } from './speller';

/** Suggestions answered only when the test says so, word by word. */
const held = new Map<string, (list: string[]) => void>();
const speller: Speller = {
  check: async () => ({ flagged: [flagged('Teh'), flagged('recieve')], checked: 10 }),
  suggest: (word) => new Promise((answer) => held.set(word, answer)),
};
function flagged(word: string): FlaggedWord {
  return { word, count: 1, occurrences: [{ word, docId: 'scene-1', kind: 'scene', index: 0 }] } as FlaggedWord;
}

vi.mock('./speller', async (original) => ({
  ...(await original<typeof import('./speller')>()),
  loadSpeller: async () => speller,
  spellerIfLoaded: async () => speller,
}));

const { SpellingPanel } = await import('./SpellingPanel');

afterEach(() => {
  cleanup();
  held.clear();
});

describe('the spelling panel', () => {
  it('shows each word only its own suggestions, however late another word’s answer comes', async () => {
    const { tree } = fixtureBook();
    const noop = vi.fn();
    appStore.setState({ manuscript: tree, entities: [], matter: [], setSearchQuery: noop, setSearchOption: noop, selectScene: noop, focusMatch: noop, setNotice: noop });
    render(<SpellingPanel />);
    await act(async () => void fireEvent.click(screen.getByText('Check spelling')));
    await act(async () => void fireEvent.click(screen.getByText('Teh')));
    // Until the checker answers, the panel says it is still looking rather than that there is nothing.
    screen.getByText('Looking for suggestions…');
    expect(screen.queryByText('No suggestions.')).toBeNull();
    await act(async () => void fireEvent.click(screen.getByText('recieve')));
    // The answer for the word left behind arrives after the other word was opened.
    await act(async () => held.get('Teh')!(['The', 'Ten']));
    expect(screen.queryByRole('button', { name: 'The' })).toBeNull();
    screen.getByText('Looking for suggestions…');
    await act(async () => held.get('recieve')!(['receive']));
    screen.getByRole('button', { name: 'receive' });
    expect(screen.queryByRole('button', { name: 'The' })).toBeNull();
    expect(screen.queryByText('Looking for suggestions…')).toBeNull();
    // An answer with nothing in it is told as such.
    await act(async () => void fireEvent.click(screen.getByText('Teh')));
    await act(async () => held.get('Teh')!([]));
    screen.getByText('No suggestions.');
  });
});

describe('suggestions one word at a time', () => {
  it('lets only the latest word wait behind the one being found', async () => {
    const asked: string[] = [];
    const answers = new Map<string, (list: string[]) => void>();
    const suggest = latestOnly((word) => {
      asked.push(word);
      return new Promise((answer) => answers.set(word, answer));
    });
    const a = suggest('a');
    const b = suggest('b');
    const c = suggest('c');
    expect(await b).toEqual([]);
    answers.get('a')!(['A']);
    expect(await a).toEqual(['A']);
    await vi.waitFor(() => expect(asked).toEqual(['a', 'c']));
    answers.get('c')!(['C']);
    expect(await c).toEqual(['C']);
  });
});
