import { describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { dependencyClosure, fontEntries, licenceTable } from './licences';

const root = fileURLToPath(new URL('..', import.meta.url));

describe('licence table', () => {
  it('groups the production closure by licence with copyright lines apart from the text', () => {
    const packages = dependencyClosure(root);
    const names = packages.map((p) => p.name);
    expect(names).toEqual(expect.arrayContaining(['react', 'dexie', 'zustand', 'scheduler']));
    expect(names).not.toContain('vite');
    expect(names.some((n) => n.startsWith('@types/'))).toBe(false);
    const table = licenceTable(packages);
    const mit = table.find((e) => e.id === 'MIT')!;
    expect(table[0].id).toBe('MIT');
    expect(mit.body).toMatch(/^MIT License\n\nPermission is hereby granted/);
    expect(mit.body).not.toMatch(/^Copyright/m);
    expect(mit.packages.find((p) => p.name === 'react')?.copyright).toMatch(/^Copyright \(c\) Meta/);
    expect(table.find((e) => e.id === 'Apache-2.0')?.packages.map((p) => p.name)).toContain('dexie');
  });

  it('takes licence names that differ only in case as one licence, under its usual spelling', () => {
    const at = (name: string, licence: string) => ({ name, version: '1.0.0', licence, dir: '/nowhere' });
    const table = licenceTable([at('a', 'BSD-2-clause'), at('b', 'BSD-2-Clause'), at('c', 'mit'), at('d', 'Zlib'), at('e', 'zlib')]);
    expect(table.map((e) => [e.id, e.packages.map((p) => p.name)])).toEqual([
      ['MIT', ['c']],
      ['BSD-2-Clause', ['a', 'b']],
      ['Zlib', ['d', 'e']],
    ]);
  });

  it('reads the print fonts from their table', () => {
    const md = [
      '# Print fonts',
      '',
      '| family | files | npm package | version | licence | copyright |',
      '|---|---|---|---|---|---|',
      '| EB Garamond | eb-garamond-{400,700} | @expo-google-fonts/eb-garamond | 0.4.3 | OFL-1.1 | 2017 The EB Garamond Project Authors |',
      '',
      'Other text.',
    ].join('\n');
    expect(fontEntries(md)).toEqual([
      { licence: 'OFL-1.1', pkg: { name: 'EB Garamond', version: '0.4.3', copyright: 'Copyright 2017 The EB Garamond Project Authors' } },
    ]);
  });
});
