import { describe, expect, it } from 'vitest';
import { exportFileName, exportFileStem } from './save';

describe('exportFileStem', () => {
  it.each([
    ['The Long Way Home!', 'docx', 'the-long-way-home.docx'],
    ['?!…', 'markdown', 'manuscript.md'],
    ['', 'epub', 'manuscript.epub'],
    ['  Café -- Noir 2 ', 'markdown', 'caf-noir-2.md'],
    ['../../etc/passwd', 'docx', 'etc-passwd.docx'],
    ['Ünïcode ÖNLY', 'markdown', 'n-code-nly.md'],
  ] as const)('%j as %s gives %s', (title, format, name) => expect(exportFileName(title, format)).toBe(name));

  it('keeps digits and trims hyphens', () => expect(exportFileStem('-1984-')).toBe('1984'));
});
