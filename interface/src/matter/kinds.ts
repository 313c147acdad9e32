// Kinds of matter pages, the titles the menus offer, and the text a new copyright page starts with.
import { matterIncluded, matterKind } from '../db/text';
import type { DocNode, MatterPosition, ProjectRow } from '../db/types';

export { matterIncluded, matterKind };

export type MatterKind =
  | 'dedication'
  | 'epigraph'
  | 'copyright'
  | 'foreword'
  | 'preface'
  | 'prologueNote'
  | 'afterword'
  | 'acknowledgements'
  | 'aboutAuthor'
  | 'alsoBy'
  | 'blank';

const unnumbered = 'No page number, and not listed in the contents.';
const numberedAfterStory = 'Numbered, and listed in the contents when it follows the story.';
const numbered = 'Numbered, and listed in the contents.';

/** The kinds in the order the "Kind of page" choice lists them, with their labels and hints. */
export const matterKinds: { kind: MatterKind; label: string; hint: string }[] = [
  { kind: 'dedication', label: 'Dedication', hint: unnumbered },
  { kind: 'epigraph', label: 'Epigraph', hint: unnumbered },
  { kind: 'copyright', label: 'Copyright', hint: unnumbered },
  { kind: 'foreword', label: 'Foreword', hint: numberedAfterStory },
  { kind: 'preface', label: 'Preface', hint: numberedAfterStory },
  { kind: 'prologueNote', label: 'Prologue note', hint: numberedAfterStory },
  { kind: 'afterword', label: 'Afterword', hint: numbered },
  { kind: 'acknowledgements', label: 'Acknowledgements', hint: numbered },
  { kind: 'aboutAuthor', label: 'About the author', hint: numbered },
  { kind: 'alsoBy', label: 'Also by', hint: numbered },
  { kind: 'blank', label: 'Blank page', hint: 'Prints nothing at all — no title, no page number, no contents entry.' },
];

export const FROM_TITLE_LABEL = 'Work it out from the title';
export const FROM_TITLE_HINT = numberedAfterStory;

export function matterKindHint(kind: string | undefined): string {
  return matterKinds.find((k) => k.kind === kind)?.hint ?? FROM_TITLE_HINT;
}

export const matterMenuTitles: Record<MatterPosition, string[]> = {
  front: ['Dedication', 'Copyright', 'Epigraph', 'Foreword', 'Preface', 'Prologue note', 'Blank page'],
  back: ['Afterword', 'Acknowledgements', 'About the author', 'Also by', 'Blank page'],
};

const paragraph = (text: string): DocNode => (text === '' ? { type: 'paragraph' } : { type: 'paragraph', content: [{ type: 'text', text }] });

/** The nine paragraphs a new copyright page starts with. */
export function copyrightPageContent(project: Pick<ProjectRow, 'title' | 'author'>, year: number): DocNode {
  const title = project.title.trim() || 'Title';
  const author = project.author.trim() || 'Author name';
  return {
    type: 'doc',
    content: [
      title,
      `Copyright © ${year} ${author}`,
      '',
      'All rights reserved. No part of this book may be reproduced in any form without written permission from the author, except for brief quotations in a review.',
      '',
      'This is a work of fiction. Names, characters, places and incidents are either the product of the author’s imagination or used fictitiously. Any resemblance to actual persons, living or dead, events or locales is entirely coincidental.',
      '',
      'First edition',
      'ISBN 000-0-0000000-0-0',
    ].map(paragraph),
  };
}
