// Typographic substitution while typing: dashes, ellipses and curly quotes, and nothing else.
import { Extension, textInputRule } from '@tiptap/core';

// An opening quote follows the start of the text, white space, or one of these.
const opener = `\\s{[(<'"\u2018\u201C`;

export const emDashRule = textInputRule({ find: /--$/, replace: '\u2014' });
export const ellipsisRule = textInputRule({ find: /\.\.\.$/, replace: '\u2026' });
export const openDoubleQuoteRule = textInputRule({ find: new RegExp(`(?:^|[${opener}])(")$`), replace: '\u201C' });
export const closeDoubleQuoteRule = textInputRule({ find: /"$/, replace: '\u201D' });
export const openSingleQuoteRule = textInputRule({ find: new RegExp(`(?:^|[${opener}])(')$`), replace: '\u2018' });
export const closeSingleQuoteRule = textInputRule({ find: /'$/, replace: '\u2019' });

/** In the order they are tried: an opening quote wins over a closing one. */
export const typographyRules = [
  emDashRule,
  ellipsisRule,
  openDoubleQuoteRule,
  closeDoubleQuoteRule,
  openSingleQuoteRule,
  closeSingleQuoteRule,
];

export const Typography = Extension.create({
  name: 'typography',
  addInputRules() {
    return typographyRules;
  },
});
