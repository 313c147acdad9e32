// The editor's extensions, in the order the editor is configured.
import type { AnyExtension, NodeViewRenderer } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { CharacterCount, Placeholder } from '@tiptap/extensions';
import { Align } from './align';
import { Link } from './link';
import { BundleImage, type BundleImageOptions } from './bundleImage';
import { AutoMention, type AutoMentionOptions } from './autoMention';
import { Mention } from './mention';
import { PastedTables } from './pastedTables';
import { MentionSuggestion, type MentionSuggestionOptions } from './mentionSuggestion';
import { SelectionGuard } from './viewListeners';
import { ShallowPaste } from './shallowPaste';
import { SplitShortcut } from './splitShortcut';
import { Typography } from './typography';
import { Verse } from './verse';
import { WellFormedText } from './wellFormedText';
import { SearchHighlight } from '../../search/highlight';

export const PLACEHOLDER = 'Start writing… type @ to mention someone';
export const UNDO_DEPTH = 100;
export const UNDO_GROUP_MS = 500;

export interface EditorSetup {
  pictureView?: NodeViewRenderer | null;
  describeResolution?: BundleImageOptions['describeResolution'];
  onSplit?: (() => void) | null;
  /** Mentions: the rows of the at-sign popup, the terms linked while typing, and opening a clicked mention. */
  mentionItems?: MentionSuggestionOptions['items'];
  mentionTerms?: AutoMentionOptions['terms'];
  autoLink?: AutoMentionOptions['enabled'];
  onOpenMention?: ((entityId: string) => void) | null;
  /** Says why a paste or drop too deeply nested was refused. */
  onRefusedPaste?: ((message: string) => void) | null;
}

export function editorExtensions(setup: EditorSetup = {}): AnyExtension[] {
  return [
    StarterKit.configure({
      heading: { levels: [1, 2, 3, 4, 5, 6] },
      undoRedo: { depth: UNDO_DEPTH, newGroupDelay: UNDO_GROUP_MS },
      link: false,
    }),
    // Apart from the kit, so that automatic linking skips the keystrokes that cannot link (./link).
    Link.configure({ openOnClick: true, autolink: true, linkOnPaste: true }),
    Verse,
    Align,
    Typography,
    CharacterCount,
    Mention.configure({ onOpen: setup.onOpenMention ?? null }),
    MentionSuggestion.configure({ items: setup.mentionItems ?? (() => []) }),
    AutoMention.configure({ terms: setup.mentionTerms ?? (() => []), enabled: setup.autoLink ?? (() => false) }),
    BundleImage.configure({ nodeView: setup.pictureView ?? null, describeResolution: setup.describeResolution ?? null }),
    SearchHighlight,
    Placeholder.configure({ placeholder: PLACEHOLDER }),
    SplitShortcut.configure({ onSplit: setup.onSplit ?? null }),
    PastedTables,
    WellFormedText,
    ShallowPaste.configure({ onRefused: setup.onRefusedPaste ?? null }),
    SelectionGuard,
  ];
}

export { Align, AutoMention, BundleImage, Mention, MentionSuggestion, PastedTables, ShallowPaste, SplitShortcut, Typography, Verse };
