// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { appStore } from '../store';
import { defaultBookContent, defaultCompileSettings } from './settings';
import { IncludeSidebar, InTheBookSidebar } from './ChapterChoices';
import { fixtureBook } from './fixture';

afterEach(cleanup);

function withBook(bookContent = defaultBookContent()) {
  const { tree } = fixtureBook();
  // Stored word counts of the first chapter's scenes: done 100, todo 20, done 0, drafting 3.
  [100, 20, 0, 3].forEach((n, i) => (tree.parts[0].chapters[1].scenes[i].wordCount = n));
  appStore.setState({ manuscript: tree, bookContent, compile: defaultCompileSettings() });
  const patchChapter = vi.fn(async () => {});
  const toggleBookChapter = vi.fn();
  const setBookContent = vi.fn();
  appStore.setState({ patchChapter, toggleBookChapter, setBookContent });
  return { patchChapter, toggleBookChapter, setBookContent };
}

describe('chapter lists', () => {
  it('"In the book" shows parts, exclusions, numbering and word counts without skipped scenes', () => {
    const calls = withBook({ ...defaultBookContent(), excludedChapterIds: ['ch-excluded'], skipStatuses: ['todo'] });
    render(<InTheBookSidebar />);
    screen.getByText('Saved with the project. Separate from Compile.');
    screen.getByText('Leave out scenes marked');
    screen.getByText('A finished book normally leaves nothing out.');
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Departure', 'Return', 'Appendix', 'Leave out scenes marked']);
    const cut = screen.getByRole('checkbox', { name: 'Include Cut' }) as HTMLInputElement;
    expect(cut.checked).toBe(false);
    expect(cut.closest('li')?.className).toContain('excluded');
    expect(screen.getByRole('checkbox', { name: 'Include The Map' }).closest('li')?.textContent).toContain('103');

    const numbering = screen.getAllByRole('button', { name: 'Toggle chapter numbering' });
    expect(numbering[0].getAttribute('aria-pressed')).toBe('false');
    expect(numbering[0].title).toBe('Not numbered. Click to give it a chapter number.');
    expect(numbering[1].title).toBe('Numbered. Click to leave it out of the count, like a prologue.');
    fireEvent.click(numbering[0]);
    expect(calls.patchChapter).toHaveBeenCalledWith('prologue', { numbered: true });

    fireEvent.click(cut);
    expect(calls.toggleBookChapter).toHaveBeenCalledWith('ch-excluded');
    expect((screen.getByRole('checkbox', { name: 'Todo' }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Done' }));
    expect(calls.setBookContent).toHaveBeenCalledWith({ skipStatuses: ['todo', 'done'] });
  });

  it('"Include" has no note and shows a part title only when it is not empty', () => {
    withBook();
    const { tree } = fixtureBook();
    tree.parts[1].title = '';
    appStore.setState({ manuscript: tree });
    render(<IncludeSidebar />);
    screen.getByRole('heading', { name: 'Include' });
    screen.getByText('Skip scenes marked');
    expect(screen.queryByText('Saved with the project. Separate from Compile.')).toBeNull();
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Departure', 'Appendix', 'Skip scenes marked']);
  });
});
