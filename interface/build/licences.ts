// Builds the About dialog's licence table from the packages the bundle actually contains, so the
// list cannot drift from what ships. In the build the table is filled in after bundling from the
// modules of the one chunk; in tests and development it is the production dependency closure.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve, sep } from 'node:path';
import type { Plugin } from 'vite';
import { nativeComponents } from './native';
import { dictionaryComponent, dictionaryPackage } from './dictionary';

export interface LicencePackage {
  name: string;
  version: string;
  copyright: string;
}
export interface LicenceEntry {
  id: string;
  body: string;
  packages: LicencePackage[];
}

interface PackageInfo {
  name: string;
  version: string;
  licence: string;
  dir: string;
}

const VIRTUAL = 'virtual:licences';
const RESOLVED = '\0' + VIRTUAL;
const PLACEHOLDER = '__TESSALIND_LICENCE_TABLE__';

function readJson(path: string): Record<string, unknown> | undefined {
  try {
    return JSON.parse(readFileSync(path, 'utf8'));
  } catch {
    return undefined;
  }
}

function licenceOf(pkg: Record<string, unknown>): string {
  const l = pkg.license ?? pkg.licence;
  if (typeof l === 'string') return l;
  if (l && typeof l === 'object' && typeof (l as { type?: unknown }).type === 'string') return (l as { type: string }).type;
  const list = pkg.licenses;
  if (Array.isArray(list)) {
    const types = list.map((x) => (x && typeof x === 'object' ? (x as { type?: string }).type : undefined)).filter(Boolean);
    if (types.length) return types.length === 1 ? types[0]! : `(${types.join(' OR ')})`;
  }
  return 'UNKNOWN';
}

function packageAt(dir: string): PackageInfo | undefined {
  const pkg = readJson(join(dir, 'package.json'));
  if (!pkg || typeof pkg.name !== 'string') return undefined;
  return { name: pkg.name, version: String(pkg.version ?? ''), licence: licenceOf(pkg), dir };
}

/** The package folder holding a module file, found by the nearest package.json with a name. */
function packageOfModule(file: string): PackageInfo | undefined {
  const marker = `${sep}node_modules${sep}`;
  const at = file.lastIndexOf(marker);
  if (at < 0) return undefined;
  const rest = file.slice(at + marker.length).split(sep);
  const depth = rest[0].startsWith('@') ? 2 : 1;
  return packageAt(file.slice(0, at + marker.length) + rest.slice(0, depth).join(sep));
}

function resolvePackage(name: string, from: string): string | undefined {
  for (let dir = from; ; dir = dirname(dir)) {
    const candidate = join(dir, 'node_modules', name);
    if (existsSync(join(candidate, 'package.json'))) return candidate;
    if (dirname(dir) === dir) return undefined;
  }
}

/** Every package reachable through `dependencies` from the project folder. */
export function dependencyClosure(root: string): PackageInfo[] {
  const seen = new Map<string, PackageInfo>();
  const visit = (dir: string) => {
    const pkg = readJson(join(dir, 'package.json'));
    for (const name of Object.keys((pkg?.dependencies as Record<string, string>) ?? {})) {
      const found = resolvePackage(name, dir);
      if (!found || seen.has(found)) continue;
      const info = packageAt(found);
      if (!info) continue;
      seen.set(found, info);
      visit(found);
    }
  };
  visit(root);
  return [...seen.values()].filter((p) => !p.name.startsWith('@types/'));
}

const licenceFiles = /^(licen[cs]e|copying|ofl)([.-].*)?$/i;
const copyrightLine = /^\s*(copyright\b|\(c\)|©)/i;

function licenceText(dir: string): string | undefined {
  let names: string[];
  try {
    names = readdirSync(dir).filter((n) => licenceFiles.test(n)).sort();
  } catch {
    return undefined;
  }
  for (const name of names) {
    try {
      return readFileSync(join(dir, name), 'utf8').replace(/\r\n?/g, '\n');
    } catch {
      // try the next file
    }
  }
  return undefined;
}

const genericBodies: Record<string, string> = {
  MIT: `Permission is hereby granted, free of charge, to any person obtaining a copy of this software and associated documentation files (the "Software"), to deal in the Software without restriction, including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.`,
  ISC: `Permission to use, copy, modify, and/or distribute this software for any purpose with or without fee is hereby granted, provided that the above copyright notice and this permission notice appear in all copies.

THE SOFTWARE IS PROVIDED "AS IS" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.`,
};

/** The licence text without the lines naming one package's holders, which the package list shows. */
function bodyOf(text: string): string {
  const lines = text.split('\n');
  const kept = lines.filter((l) => !copyrightLine.test(l));
  return kept.join('\n').replace(/^\s*\n+/, '').replace(/\n{3,}/g, '\n\n').trim();
}

const preferredOrder = ['MIT', 'OFL-1.1', 'Apache-2.0', '(MIT AND BSD)', 'ISC', 'BSD-2-Clause', 'BSD-3-Clause'];
const rank = (id: string) => {
  const i = preferredOrder.findIndex((p) => sameLicence(p, id));
  return i < 0 ? preferredOrder.length : i;
};

// Packages and Debian's records spell the same licence differently ("BSD-2-Clause", "BSD-2-clause").
const sameLicence = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
/** The spelling a licence is shown under: the usual one when it is a known licence, else its own. */
const licenceHeading = (id: string) => preferredOrder.find((p) => sameLicence(p, id)) ?? id;

export function licenceTable(packages: PackageInfo[]): LicenceEntry[] {
  const groups = new Map<string, { id: string; body?: string; packages: LicencePackage[] }>();
  const unique = new Map<string, PackageInfo>();
  for (const p of packages) unique.set(`${p.name}@${p.version}`, p);
  const sorted = [...unique.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
  for (const p of sorted) {
    const key = p.licence.toLowerCase();
    const group = groups.get(key) ?? { id: licenceHeading(p.licence), packages: [] };
    const text = licenceText(p.dir);
    const copyright = text?.split('\n').find((l) => copyrightLine.test(l))?.trim() ?? '';
    group.packages.push({ name: p.name, version: p.version, copyright });
    if (!group.body && text && bodyOf(text).length > 0) group.body = bodyOf(text);
    groups.set(key, group);
  }
  return [...groups.values()]
    .sort((a, b) => rank(a.id) - rank(b.id) || a.id.localeCompare(b.id))
    .map(({ id, body, packages }) => ({ id, body: body ?? genericBodies[id] ?? `See the ${id} licence.`, packages }));
}

/**
 * The print fonts ship beside the program rather than in the bundle. Their table in
 * resources/print/FONTS.md (family, files, npm package, version, licence, copyright) lists them.
 */
export function fontEntries(markdown: string): { licence: string; pkg: LicencePackage }[] {
  const rows: { licence: string; pkg: LicencePackage }[] = [];
  let header: string[] | undefined;
  for (const line of markdown.split('\n')) {
    if (!line.trim().startsWith('|')) {
      header = undefined;
      continue;
    }
    const cells = line.trim().replace(/^\||\|$/g, '').split('|').map((c) => c.trim());
    if (!header) {
      header = cells.map((c) => c.toLowerCase());
      continue;
    }
    if (cells.every((c) => /^:?-+:?$/.test(c))) continue;
    const get = (name: string) => cells[header!.indexOf(name)] ?? '';
    const family = get('family');
    const licence = get('licence') || get('license');
    if (!family || !licence) continue;
    const holder = get('copyright');
    rows.push({ licence, pkg: { name: family, version: get('version'), copyright: holder ? `Copyright ${holder}` : '' } });
  }
  return rows;
}

function printFonts(interfaceRoot: string): { licence: string; pkg: LicencePackage }[] {
  try {
    return fontEntries(readFileSync(resolve(interfaceRoot, '../resources/print/FONTS.md'), 'utf8'));
  } catch {
    return [];
  }
}

const bundledTexts: Record<string, string> = { 'OFL-1.1': 'OFL-1.1.txt' };

function bundledText(id: string): string | undefined {
  const file = bundledTexts[id];
  if (!file) return undefined;
  try {
    return readFileSync(new URL(`./texts/${file}`, import.meta.url), 'utf8').replace(/\r\n?/g, '\n').trim();
  } catch {
    return undefined;
  }
}

export function fullTable(packages: PackageInfo[], interfaceRoot: string): LicenceEntry[] {
  // The dictionary is served as files rather than bundled, and its text is told whole (below).
  const table = licenceTable(packages.filter((p) => p.name !== dictionaryPackage));
  const add = (licence: string, pkg: LicencePackage, body?: string) => {
    let entry = table.find((e) => sameLicence(e.id, licence));
    if (!entry) {
      const id = licenceHeading(licence);
      entry = { id, body: body ?? bundledText(id) ?? genericBodies[id] ?? `See the ${id} licence.`, packages: [] };
      table.push(entry);
    }
    entry.packages.push(pkg);
  };
  for (const { licence, pkg } of printFonts(interfaceRoot)) add(licence, pkg);
  const dictionary = dictionaryComponent(interfaceRoot);
  if (dictionary) add(dictionary.licence, dictionary.pkg, dictionary.body);
  // A component whose licence is not one short name keeps its own text rather than sharing a group's.
  for (const { licence, body, pkg } of nativeComponents(resolve(interfaceRoot, '..'))) {
    if (licence === 'See the licence text') table.push({ id: `${pkg.name} licence`, body, packages: [pkg] });
    else add(licence, pkg, body);
  }
  return table.sort((a, b) => rank(a.id) - rank(b.id) || a.id.localeCompare(b.id));
}

export function licencesPlugin(): Plugin {
  let root = process.cwd();
  let building = false;
  return {
    name: 'tessalind-licences',
    configResolved(config) {
      root = config.root;
      building = config.command === 'build';
    },
    resolveId(id) {
      return id === VIRTUAL ? RESOLVED : null;
    },
    load(id) {
      if (id !== RESOLVED) return null;
      if (building) {
        return `export default ${JSON.stringify(PLACEHOLDER)};`;
      }
      const table = fullTable(dependencyClosure(root), root);
      return `export default ${JSON.stringify(JSON.stringify(table))};`;
    },
    renderChunk(code, chunk) {
      if (!code.includes(PLACEHOLDER)) return null;
      const shipped: PackageInfo[] = [];
      for (const [id, info] of Object.entries(chunk.modules)) {
        if (info.renderedLength === 0) continue;
        const pkg = packageOfModule(id.replace(/^\0/, '').split('?')[0]);
        if (pkg) shipped.push(pkg);
      }
      const table = fullTable(shipped, root);
      const literal = JSON.stringify(JSON.stringify(table));
      return { code: code.split(JSON.stringify(PLACEHOLDER)).join(literal).split(`'${PLACEHOLDER}'`).join(literal), map: null };
    },
  };
}
