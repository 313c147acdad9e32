import { describe, expect, test } from 'vitest';
import { debianCopyright, debianLicences, nativeRequirements } from './native';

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

  // Debian's common-licenses folder, as a copyright file's notices point to it.
  const common = (name: string) => ({ 'LGPL-2.1': 'GNU LESSER GENERAL PUBLIC LICENSE 2.1 whole', 'LGPL-2': 'GNU LIBRARY GENERAL PUBLIC LICENSE 2 whole' })[name];
  const cases: [string, string, { licence: string; body?: string }[]][] = [
    [
      'a standalone licence paragraph',
      'Format: x\n\nFiles: *\nCopyright: 2001 A\nLicense: Zlib\n\nFiles: b/*\nLicense: MIT\n\nLicense: Zlib\n This software is provided as-is.\n .\n Altered versions must be marked.',
      [{ licence: 'Zlib', body: 'This software is provided as-is.\n\nAltered versions must be marked.' }],
    ],
    ['text inside the general stanza, Expat named MIT', 'Files: *\nCopyright: 2 B\nLicense: Expat\n Permission is hereby granted.', [{ licence: 'MIT', body: 'Permission is hereby granted.' }]],
    [
      'a choice of licences told paragraph by paragraph',
      'Files: *\nLicense: GPL-2+ or MPL-1.1+\nComment:\n parts from elsewhere\n\nLicense: GPL-2+\n GPL text\n\nLicense: MPL-1.1+\n MPL text',
      [{ licence: 'GPL-2', body: 'GPL text' }, { licence: 'MPL-1.1', body: 'MPL text' }],
    ],
    [
      'a notice that points to the whole text elsewhere',
      'Files: *\nLicense: LGPL-2.1+\n This library is free software.\n .\n On Debian systems, see /usr/share/common-licenses/LGPL-2.1.',
      [{ licence: 'LGPL-2.1', body: 'GNU LESSER GENERAL PUBLIC LICENSE 2.1 whole' }],
    ],
    [
      'the Lesser GPL of a part, but not the licences of build scripts and tests',
      'Files: *\nLicense: BSD-2-clause\n Redistribution is permitted.\n\nFiles: Source/WebCore/*\nLicense: LGPL-2+\n\nFiles: Tools/*\nLicense: GPL-3+\n\nFiles: m4/*\nLicense: FSFULLR and zlib',
      [{ licence: 'BSD-2-clause', body: 'Redistribution is permitted.' }, { licence: 'LGPL-2', body: 'GNU LIBRARY GENERAL PUBLIC LICENSE 2 whole' }],
    ],
    [
      'no stanza for every file: each stanza counts, one name once',
      'Files: a/*\nLicense: IJG\n IJG text\n\nFiles: b/*\nLicense: Zlib\n zlib text\n\nFiles: c/*\nLicense: zlib\n other wording',
      [{ licence: 'IJG', body: 'IJG text' }, { licence: 'Zlib', body: 'zlib text' }],
    ],
    ['a licence with no text anywhere', 'Files: *\nLicense: Expat', [{ licence: 'MIT', body: undefined }]],
    ['a file that is not machine-readable', 'This is the Debian package of a library.\n\nCopyright 1999 T', [{ licence: 'See the licence text', body: 'This is the Debian package of a library.\n\nCopyright 1999 T' }]],
  ];
  test.each(cases)('licences of %s', (_, text, want) => {
    expect(debianLicences(text, common)).toEqual(want);
  });

  test.each([
    ['a holder field that repeats the word', 'Files: *\nCopyright: Copyright (C) 1986, 1987  The Open Group\n           Copyright (C) 1993 R\nLicense: LGPL-2+', 'Copyright (C) 1986, 1987  The Open Group'],
    ['a holder field of years and names', 'Files: debian/*\nCopyright: 2020 Packager\n\nFiles: *\nCopyright: 2018-2020, Adobe, Inc\n 2005, B\nLicense: MIT', 'Copyright 2018-2020, Adobe, Inc'],
    ['a file that is not machine-readable', 'The Debian package.\n\nCopyright © 1999 T', 'Copyright © 1999 T'],
  ])('the holder of %s', (_, text, want) => expect(debianCopyright(text)).toBe(want));
});
