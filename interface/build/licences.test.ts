import { describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { dependencyClosure, fontEntries, groupByText, isCopyrightLine, licenceTable } from './licences';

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
    const apache = table.find((e) => e.id === 'Apache-2.0')!;
    // The holder comes from the package's notice, never from the licence's own prose about copyright.
    expect(apache.packages.find((p) => p.name === 'dexie')?.copyright).toMatch(/^Copyright \(c\) \d{4}.*Fahlander/);
    expect(apache.body).toMatch(/copyright notice that is included in or attached to the work/);
    // No two entries carry one text.
    const texts = table.map((e) => e.body.replace(/\s+/g, ' ').toLowerCase());
    expect(texts.filter((t, i) => texts.indexOf(t) !== i)).toEqual([]);
  });

  it('tells a holder line from licence prose that speaks of copyright', () => {
    const cases: [string, boolean][] = [
      ['Copyright (c) Meta Platforms, Inc. and affiliates.', true],
      ['# Copyright (c) 2015 Calvin Metcalf', true],
      ['(c) 2014 A. Writer', true],
      ['© 1991-2022 Unicode, Inc.', true],
      ['copyright notice that is included in or attached to the work', false],
      ['      (c) You must retain, in the Source form of any Derivative Works', false],
      ['   Copyright {yyyy} {name of copyright owner}', false],
      ['   Copyright [yyyy] [name of copyright owner]', false],
    ];
    for (const [line, holder] of cases) expect([line, isCopyrightLine(line)]).toEqual([line, holder]);
  });

  it('groups by text: one text under several names is one entry, one name over several texts is several', () => {
    const mit = 'Permission is hereby granted, free of charge, to any person obtaining a copy.\n\nTHE SOFTWARE IS PROVIDED "AS IS".';
    const item = (name: string, licence: string, body?: string) => ({ licence, body, pkg: { name, version: '1', copyright: '' } });
    const table = groupByText([
      item('react', 'MIT', `MIT License\n\n${mit}`),
      item('nlohmann_json', 'Expat', mit.replace(/\n\n/g, '\n').replace(/"/g, "'")),
      item('zustand', 'MIT', mit),
      item('harfbuzz', 'MIT', 'Permission is hereby granted, without written agreement and without license or royalty fees.'),
      item('EB Garamond', 'OFL-1.1'),
      item('Inter', 'OFL-1.1', 'SIL OPEN FONT LICENSE Version 1.1'),
    ]);
    expect(table.map((e) => [e.id, e.packages.map((p) => p.name)])).toEqual([
      ['MIT', ['react', 'nlohmann_json', 'zustand']],
      ['OFL-1.1', ['Inter', 'EB Garamond']],
      ['MIT-Modern-Variant', ['harfbuzz']],
    ]);
    expect(table[0].body).toMatch(/^MIT License\n\nPermission/);
  });

  it('names a licence by its text where the package names it otherwise, and takes the MIT text in other prose as MIT', () => {
    const mit = 'Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the "Software"), to deal in the Software without restriction, including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following conditions:\n\nThe above copyright notice and this permission notice shall be included in all copies or substantial portions of the Software.\n\nTHE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.';
    const item = (name: string, licence: string, body?: string) => ({ licence, body, pkg: { name, version: '1', copyright: '' } });
    const table = groupByText([
      item('react', 'MIT', `MIT License\n\n${mit}`),
      item('readable-stream', 'MIT', `Node.js is licensed for use as follows:\n\n"""\n${mit}\n"""\n\nThis license applies to parts originating elsewhere:\n\n"""\n${mit}\n"""`),
      item('icu', 'MIT', 'UNICODE, INC. LICENSE\nAGREEMENT - DATA FILES AND SOFTWARE\n\nTerms.'),
      item('harfbuzz', 'MIT', 'Permission is hereby granted, without written agreement and without\nlicense or royalty fees, to use.'),
      item('jszip', '(MIT OR GPL-3.0-or-later)', `Dual licensed.\n\n${mit}\n\nGNU GENERAL PUBLIC LICENSE`),
    ]);
    expect(table.map((e) => [e.id, e.packages.map((p) => p.name)])).toEqual([
      ['MIT', ['react', 'readable-stream']],
      ['(MIT OR GPL-3.0-or-later)', ['jszip']],
      ['MIT-Modern-Variant', ['harfbuzz']],
      ['Unicode-DFS-2016', ['icu']],
    ]);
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
