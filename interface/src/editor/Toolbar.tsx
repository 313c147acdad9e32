// The selection toolbar: floats above a non-empty selection of text, except inside a code block. A
// selected picture or rule has nothing for it to format, and it would cover the line above.
import { useLayoutEffect, useRef, useState } from 'react';
import { useEditorState, type Editor } from '@tiptap/react';
import { NodeSelection } from '@tiptap/pm/state';
import { AlignCenter, AlignRight, Bold, Heading2, Heading3, Italic, Link, Quote, Scissors, Strikethrough, Text } from 'lucide-react';

export const TOOLBAR_GAP = 8;

interface ToolbarProps {
  editor: Editor;
  /** Only scenes offer "Split scene here, named this". */
  canSplit: boolean;
  onSplitNamed: () => void;
}

export function SelectionToolbar({ editor, canSplit, onSplitNamed }: ToolbarProps) {
  const state = useEditorState({
    editor,
    selector: ({ editor: e }) => {
      const { selection } = e.state;
      if (selection.empty || selection instanceof NodeSelection || e.isActive('codeBlock')) return null;
      return {
        from: selection.from,
        to: selection.to,
        bold: e.isActive('bold'),
        italic: e.isActive('italic'),
        strike: e.isActive('strike'),
        heading: e.isActive('heading', { level: 2 }),
        subheading: e.isActive('heading', { level: 3 }),
        quote: e.isActive('blockquote'),
        verse: e.isActive('verse'),
        center: e.isActive('paragraph', { align: 'center' }),
        right: e.isActive('paragraph', { align: 'right' }),
        link: e.isActive('link'),
      };
    },
    equalityFn: (a, b) => JSON.stringify(a) === JSON.stringify(b),
  });
  const bar = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (!state || !bar.current) {
      setPlace(null);
      return;
    }
    const start = editor.view.coordsAtPos(state.from);
    const end = editor.view.coordsAtPos(state.to);
    const { width, height } = bar.current.getBoundingClientRect();
    const middle = (Math.min(start.left, end.left) + Math.max(start.right, end.right)) / 2;
    const left = Math.min(Math.max(TOOLBAR_GAP, middle - width / 2), window.innerWidth - width - TOOLBAR_GAP);
    const top = Math.min(Math.max(TOOLBAR_GAP, Math.min(start.top, end.top) - height - TOOLBAR_GAP), window.innerHeight - height - TOOLBAR_GAP);
    setPlace({ left, top });
  }, [state, editor]);

  if (!state) return null;
  const chain = () => editor.chain().focus();
  const button = (label: string, active: boolean, icon: React.ReactNode, run: () => void) => (
    <button
      type="button"
      className={`ui-icon-btn ui-icon-btn-sm${active ? ' ui-btn-on' : ''}`}
      title={label}
      aria-label={label}
      aria-pressed={active}
      onMouseDown={(e) => e.preventDefault()}
      onClick={run}
    >
      {icon}
    </button>
  );
  const link = () => {
    if (state.link) {
      chain().extendMarkRange('link').unsetLink().run();
      return;
    }
    const href = window.prompt('Link to:');
    if (href) chain().setLink({ href }).run();
  };
  return (
    <div
      ref={bar}
      className="selection-toolbar"
      role="toolbar"
      aria-label="Formatting"
      style={{ left: place?.left ?? 0, top: place?.top ?? 0, visibility: place ? 'visible' : 'hidden' }}
    >
      {button('Bold', state.bold, <Bold size={14} />, () => chain().toggleBold().run())}
      {button('Italic', state.italic, <Italic size={14} />, () => chain().toggleItalic().run())}
      {button('Strikethrough', state.strike, <Strikethrough size={14} />, () => chain().toggleStrike().run())}
      <span className="toolbar-gap" />
      {button('Heading', state.heading, <Heading2 size={14} />, () => chain().toggleHeading({ level: 2 }).run())}
      {button('Subheading', state.subheading, <Heading3 size={14} />, () => chain().toggleHeading({ level: 3 }).run())}
      {button('Quote', state.quote, <Quote size={14} />, () => chain().toggleBlockquote().run())}
      {button('Verse', state.verse, <Text size={14} />, () => chain().toggleVerse().run())}
      <span className="toolbar-gap" />
      {button('Center', state.center, <AlignCenter size={14} />, () => chain().toggleAlign('center').run())}
      {button('Range right', state.right, <AlignRight size={14} />, () => chain().toggleAlign('right').run())}
      {canSplit && button('Split scene here, named this', false, <Scissors size={14} />, onSplitNamed)}
      {button('Link', state.link, <Link size={14} />, link)}
    </div>
  );
}
