import { describe, expect, test } from 'vitest';
import { debianCopyright, debianLicence, nativeRequirements } from './native';

describe('native components', () => {
  test('the build names its libraries, CMake packages and embedded files', () => {
    const cmake = `pkg_check_modules(TS_DEPS REQUIRED IMPORTED_TARGET
  harfbuzz freetype2 zlib)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(GTest REQUIRED)
find_library(HYPHEN_LIBRARY hyphen REQUIRED)
set(TS_HYPHEN_PATTERNS /usr/share/hyphen/hyph_en_US.dic CACHE FILEPATH "patterns")`;
    expect(nativeRequirements(cmake)).toEqual({
      modules: ['harfbuzz', 'freetype2', 'zlib'],
      cmakePackages: ['nlohmann_json'],
      libraries: ['hyphen'],
      files: ['/usr/share/hyphen/hyph_en_US.dic'],
    });
  });

  const cases: [string, string, { licence: string; body: RegExp }][] = [
    [
      'a standalone licence paragraph',
      'Format: x\n\nFiles: *\nCopyright: 2001 A\nLicense: Zlib\n\nFiles: b/*\nLicense: MIT\n\nLicense: Zlib\n This software is provided as-is.\n .\n Altered versions must be marked.',
      { licence: 'Zlib', body: /^This software is provided as-is\.\n\nAltered versions/ },
    ],
    ['text inside the general stanza', 'Files: *\nCopyright: 2 B\nLicense: Expat\n Permission is hereby granted.', { licence: 'Expat', body: /^Permission is hereby granted\.$/ }],
    [
      'a compound licence told paragraph by paragraph',
      'Files: *\nLicense: GPL-2+ or MPL-1.1+\nComment:\n parts from elsewhere\n\nLicense: GPL-2+\n GPL text\n\nLicense: MPL-1.1+\n MPL text',
      { licence: 'GPL-2+ or MPL-1.1+', body: /^GPL-2\+\n\nGPL text\n\nMPL-1\.1\+\n\nMPL text$/ },
    ],
    ['a file that is not machine-readable', 'This is the Debian package of a library.\n\nCopyright 1999 T', { licence: 'See the licence text', body: /^This is the Debian package/ }],
  ];
  test.each(cases)('licence of %s', (_, text, want) => {
    const got = debianLicence(text);
    expect(got.licence).toBe(want.licence);
    expect(got.body).toMatch(want.body);
  });

  test.each([
    ['a holder field that repeats the word', 'Files: *\nCopyright: Copyright (C) 1986, 1987  The Open Group\n           Copyright (C) 1993 R\nLicense: LGPL-2+', 'Copyright (C) 1986, 1987  The Open Group'],
    ['a holder field of years and names', 'Files: debian/*\nCopyright: 2020 Packager\n\nFiles: *\nCopyright: 2018-2020, Adobe, Inc\n 2005, B\nLicense: MIT', 'Copyright 2018-2020, Adobe, Inc'],
    ['a file that is not machine-readable', 'The Debian package.\n\nCopyright © 1999 T', 'Copyright © 1999 T'],
  ])('the holder of %s', (_, text, want) => expect(debianCopyright(text)).toBe(want));
});
