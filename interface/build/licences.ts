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
/**
 * A line naming a holder: "Copyright" with its capital, or "(c)" or "©" before a year. Licence prose that
 * speaks of copyright ("copyright notice that is included in…", "(c) You must retain…") and the blank
 * forms of a licence's appendix ("Copyright [yyyy] [name of copyright owner]") are not one.
 */
export function isCopyrightLine(line: string): boolean {
  if (/[[{<]yyyy[\]}>]/i.test(line)) return false;
  return /^\s*[#*]*\s*Copyright\b/.test(line) || /^\s*(\(c\)|©)\s*\d{4}/i.test(line);
}

function readText(dir: string, names: string[]): string | undefined {
  for (const name of names) {
    try {
      return readFileSync(join(dir, name), 'utf8').replace(/\r\n?/g, '\n');
    } catch {
      // try the next file
    }
  }
  return undefined;
}

function filesIn(dir: string, pattern: RegExp): string[] {
  try {
    return readdirSync(dir).filter((n) => pattern.test(n)).sort();
  } catch {
    return [];
  }
}

const licenceText = (dir: string) => readText(dir, filesIn(dir, licenceFiles));
const noticeText = (dir: string) => readText(dir, filesIn(dir, /^notice([.-].*)?$/i));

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
  const kept = lines.filter((l) => !isCopyrightLine(l));
  return kept.join('\n').replace(/^\s*\n+/, '').replace(/\n{3,}/g, '\n\n').trim();
}

/**
 * What makes two licence texts the same licence: their words, whatever the wrapping, quotation marks,
 * Markdown marks, a title line ("MIT License", "(The MIT License)") or "All rights reserved." above them.
 */
export function licenceKey(body: string): string {
  const lines = body.split('\n').map((l) => l.trim());
  while (lines.length && (lines[0] === '' || /^all rights reserved\.?$/i.test(lines[0]) || isTitle(lines[0]))) lines.shift();
  return lines
    .map((l) => l.replace(/^#+\s*/, ''))
    .join(' ')
    .toLowerCase()
    // Markdown's emphasis marks are not words of the licence.
    .replace(/\*+/g, '')
    .replace(/[“”„"«»‘’`']/g, '"')
    .replace(/\s+/g, ' ')
    .trim();
}
const isTitle = (line: string) => /licen[cs]e/i.test(line) && line.split(/\s+/).length <= 6 && !/[.:;]$/.test(line);

const preferredOrder = ['MIT', 'OFL-1.1', 'Apache-2.0', '(MIT AND BSD)', 'ISC', 'BSD-2-Clause', 'BSD-3-Clause'];
// Debian names the MIT licence "Expat"; both are one text.
const aliases: Record<string, string> = { expat: 'MIT' };
const rank = (id: string) => {
  const i = preferredOrder.findIndex((p) => sameLicence(p, id));
  return i < 0 ? preferredOrder.length : i;
};

// Packages and Debian's records spell the same licence differently ("BSD-2-Clause", "BSD-2-clause").
const sameLicence = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
/** The spelling a licence is shown under: the usual one when it is a known licence, else its own. */
const licenceHeading = (id: string) => aliases[id.toLowerCase()] ?? preferredOrder.find((p) => sameLicence(p, id)) ?? id;

/** One component to list: the licence it names, its licence text when it has one, and the package line. */
export interface LicenceItem {
  licence: string;
  body?: string;
  pkg: LicencePackage;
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

/**
 * Licences known by their text rather than by the name a package gives them: ICU's Unicode licence and
 * HarfBuzz's older MIT wording are named "MIT" by their packages but are licences of their own.
 */
const namedByText: [RegExp, string][] = [
  [/^\s*UNICODE,\s+INC\.\s+LICENSE\s+AGREEMENT/i, 'Unicode-DFS-2016'],
  [/without\s+written\s+agreement\s+and\s+without\s+license\s+or\s+royalty\s+fees/i, 'MIT-Modern-Variant'],
];

const mitKey = licenceKey(genericBodies.MIT);

/** The licence a text really is, and the text to show for it: the MIT text wrapped in a project's prose is MIT's. */
export function recognised(licence: string, body: string | undefined): { licence: string; body: string | undefined } {
  if (body === undefined) return { licence, body };
  const own = namedByText.find(([pattern]) => pattern.test(body));
  if (own) return { licence: own[1], body };
  if (licenceHeading(licence) === 'MIT' && licenceKey(body) !== mitKey && licenceKey(body).includes(mitKey) && !/\bgpl|general public/i.test(body))
    return { licence, body: genericBodies.MIT };
  return { licence, body };
}

/**
 * Groups components by their licence text, so each text is shown once with every component it covers.
 * A group is headed by its licence's usual name; where one name covers several texts (ICU's and
 * HarfBuzz's own MIT wordings), the group with the most components keeps the plain name and each other
 * is told apart by its first component.
 */
export function groupByText(items: LicenceItem[]): LicenceEntry[] {
  const groups = new Map<string, { ids: string[]; body: string; packages: LicencePackage[] }>();
  const ownText = (body?: string) => body !== undefined && body.trim() !== '';
  // Components with a text of their own first; one without joins the first text given under its licence's name.
  const ordered = [...items.filter((i) => ownText(i.body)), ...items.filter((i) => !ownText(i.body))];
  for (const item of ordered) {
    const { pkg } = item;
    const { licence, body } = recognised(item.licence, item.body);
    const id = licenceHeading(licence);
    const shared = ownText(body) ? undefined : [...groups.values()].find((g) => g.ids.includes(id));
    const text = ownText(body) ? body!.trim() : (shared?.body ?? bundledText(id) ?? genericBodies[id] ?? `See the ${id} licence.`);
    const key = licenceKey(text);
    const group = groups.get(key) ?? { ids: [], body: text, packages: [] };
    group.ids.push(id);
    group.packages.push(pkg);
    groups.set(key, group);
  }
  const entries = [...groups.values()].map(({ ids, body, packages }) => {
    // The usual name when one of the components gives it, else the name most of them give.
    const counts = new Map<string, number>();
    for (const id of ids) counts.set(id, (counts.get(id) ?? 0) + 1);
    const known = ids.filter((id) => rank(id) < preferredOrder.length).sort((a, b) => rank(a) - rank(b))[0];
    const id = known ?? [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
    return { id, body, packages };
  });
  const byName = new Map<string, typeof entries>();
  for (const e of entries) byName.set(e.id.toLowerCase(), [...(byName.get(e.id.toLowerCase()) ?? []), e]);
  for (const same of byName.values()) {
    if (same.length < 2) continue;
    same.sort((a, b) => b.packages.length - a.packages.length);
    for (const e of same.slice(1)) e.id = `${e.id} (${e.packages[0].name})`;
  }
  return entries.sort((a, b) => rank(a.id) - rank(b.id) || a.id.localeCompare(b.id));
}

/** The bundle's packages as licence items: the licence their package.json names, their text and holders. */
export function packageItems(packages: PackageInfo[]): LicenceItem[] {
  const unique = new Map<string, PackageInfo>();
  for (const p of packages) unique.set(`${p.name}@${p.version}`, p);
  const sorted = [...unique.values()].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
  return sorted.map((p) => {
    const text = licenceText(p.dir);
    const holder = [text, noticeText(p.dir)].flatMap((t) => t?.split('\n') ?? []).find(isCopyrightLine);
    const body = text ? bodyOf(text) : undefined;
    const copyright = holder?.replace(/^\s*[#*]+\s*/, '').trim() ?? '';
    return { licence: p.licence, body: body || undefined, pkg: { name: p.name, version: p.version, copyright } };
  });
}

export const licenceTable = (packages: PackageInfo[]): LicenceEntry[] => groupByText(packageItems(packages));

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

export function fullTable(packages: PackageInfo[], interfaceRoot: string): LicenceEntry[] {
  // The dictionary is served as files rather than bundled, and its text is told whole (below).
  const items = packageItems(packages.filter((p) => p.name !== dictionaryPackage));
  for (const { licence, pkg } of printFonts(interfaceRoot)) items.push({ licence, pkg });
  const dictionary = dictionaryComponent(interfaceRoot);
  if (dictionary) items.push(dictionary);
  for (const { licences, pkg } of nativeComponents(resolve(interfaceRoot, '..'))) {
    // A component whose licence is not one short name is headed by its own name.
    for (const { licence, body } of licences) items.push({ licence: licence === 'See the licence text' ? `${pkg.name} licence` : licence, body, pkg });
  }
  return groupByText(items);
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
