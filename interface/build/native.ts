// The libraries the engine and the host link, and the data files the engine embeds, are found from the
// CMake files that name them and described from the machine's own package records (Debian's dpkg and the
// packages' copyright files), so the About table follows what the build really uses.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import type { LicencePackage } from './licences';

export interface NativeComponent {
  /** Every licence the component is under, each with its whole text. */
  licences: { licence: string; body?: string }[];
  pkg: LicencePackage;
}

const cmakeFiles = ['typeset/CMakeLists.txt', 'host/CMakeLists.txt', 'typeset/src/linebreak/module.cmake'];

/** pkg-config modules, CMake packages, libraries found by name and embedded files named by the build's CMake files. */
export function nativeRequirements(cmakeText: string): { modules: string[]; cmakePackages: string[]; libraries: string[]; files: string[] } {
  const modules: string[] = [];
  for (const m of cmakeText.matchAll(/pkg_check_modules\(\s*\w+\s+([^)]*)\)/g)) {
    for (const word of m[1].split(/\s+/)) if (word && !/^[A-Z_]+$/.test(word)) modules.push(word);
  }
  const cmakePackages = [...cmakeText.matchAll(/find_package\(\s*(\w+)/g)].map((m) => m[1]).filter((n) => !['GTest', 'Threads', 'PkgConfig'].includes(n));
  const libraries = [...cmakeText.matchAll(/find_library\(\s*\w+\s+(?:NAMES\s+)?([\w.+-]+)/g)].map((m) => m[1]);
  const files = [...cmakeText.matchAll(/set\(\s*\w+\s+(\/usr\/share\/\S+)/g)].map((m) => m[1]);
  return { modules: [...new Set(modules)], cmakePackages: [...new Set(cmakePackages)], libraries: [...new Set(libraries)], files: [...new Set(files)] };
}

/** The continuation lines of a stanza's License field: the licence's text, if the stanza gives it. */
function fieldText(stanza: string): string {
  const lines = stanza.split('\n');
  const at = lines.findIndex((l) => /^License:/i.test(l));
  const text: string[] = [];
  for (const line of lines.slice(at + 1)) {
    if (!/^\s/.test(line)) break;
    text.push(line.replace(/^ \.?$/, '').replace(/^ /, ''));
  }
  return text.join('\n').trim();
}

/** A Debian licence name as the table heads it: "or later" marks dropped, Debian's "Expat" the MIT licence. */
export function licenceName(id: string): string {
  const bare = id.trim().replace(/^\(|\)$/g, '').replace(/\+$/, '').replace(/-or-later$/i, '');
  return /^expat$/i.test(bare) ? 'MIT' : bare;
}

/** The GNU and other licences Debian keeps whole in /usr/share/common-licenses, by the name a copyright file gives. */
export function commonLicenceText(name: string, folder = '/usr/share/common-licenses'): string | undefined {
  if (!/^[A-Za-z0-9.-]+$/.test(name)) return undefined;
  const file = readdirSafe(folder).find((f) => f.toLowerCase() === name.toLowerCase());
  try {
    return file ? readFileSync(join(folder, file), 'utf8').replace(/\r\n?/g, '\n').trim() : undefined;
  } catch {
    return undefined;
  }
}

function readdirSafe(dir: string): string[] {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

/**
 * The licences a Debian copyright file gives the library: every one the stanza for all files names ("A and
 * B", "A or B" each counted) and the Lesser GPL wherever a stanza names it, each with its whole text: the one Debian keeps in common-licenses (a copyright file gives only a notice
 * pointing there), else the file's standalone paragraph of that licence, else the stanza's own text. A file
 * that is not machine-readable is one text under "See the licence text".
 */
export function debianLicences(copyright: string, common: (name: string) => string | undefined = commonLicenceText): { licence: string; body?: string }[] {
  const stanzas = copyright.replace(/\r\n?/g, '\n').split(/\n\s*\n/);
  const field = (stanza: string, name: string) => stanza.match(new RegExp(`^${name}:[ \\t]*(.*)$`, 'mi'))?.[1].trim();
  const fileStanzas = stanzas.filter((s) => field(s, 'Files') && field(s, 'License'));
  if (fileStanzas.length === 0) return [{ licence: 'See the licence text', body: copyright.trim() }];
  // The stanza for every file first, so its licence leads.
  fileStanzas.sort((a, b) => Number(field(b, 'Files') === '*') - Number(field(a, 'Files') === '*'));
  const standalone = (id: string) => {
    const own = stanzas.find((s) => !field(s, 'Files') && field(s, 'License') === id);
    return own ? fieldText(own) : '';
  };
  const general = fileStanzas.some((f) => field(f, 'Files') === '*');
  const found = new Map<string, string>();
  for (const stanza of fileStanzas) {
    const named = field(stanza, 'License')!;
    const parts = named.split(/\s+(?:or|and)\s+|\s*,\s*/i).filter(Boolean);
    // Beyond the licence of every file, only the Lesser GPL of parts of the library itself counts: the
    // other stanzas cover build scripts, tests and sample files that the program does not contain.
    const every = field(stanza, 'Files') === '*' || !general;
    for (const part of parts) {
      if (!every && !/^LGPL-/i.test(part)) continue;
      const name = licenceName(part);
      if ([...found.keys()].some((k) => k.toLowerCase() === name.toLowerCase())) continue;
      const body = common(name) || standalone(part) || (parts.length === 1 ? fieldText(stanza) : '') || standalone(name);
      found.set(name, body);
    }
  }
  // A licence without a text here is told by the text it has elsewhere in the table.
  return [...found].map(([licence, body]) => ({ licence, body: body || undefined }));
}

function run(cmd: string, args: string[]): string | undefined {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return undefined;
  }
}

/** The Debian packages that own files, by dpkg's record, asked in one call (each call reads its whole database). */
function owners(paths: string[]): Map<string, string> {
  // With /lib merged into /usr/lib, dpkg may know a library by either path.
  const alternative = (path: string) => (path.startsWith('/usr/lib/') ? path.slice(4) : path);
  const asked = [...new Set(paths.flatMap((p) => [p, alternative(p)]))];
  let answer = '';
  try {
    answer = execFileSync('dpkg', ['-S', ...asked], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (err) {
    // dpkg fails when any one path is unknown, and still tells the others.
    answer = String((err as { stdout?: unknown }).stdout ?? '');
  }
  const known = new Map<string, string>();
  for (const line of answer.split('\n')) {
    const at = line.indexOf(': ');
    if (at > 0) known.set(line.slice(at + 2).trim(), line.slice(0, at).split(/[:,]/)[0]);
  }
  const out = new Map<string, string>();
  for (const p of paths) {
    const pkg = known.get(p) ?? known.get(alternative(p));
    if (pkg) out.set(p, pkg);
  }
  return out;
}

/**
 * The licence file a package installs for its library's own use (ICU's LICENSE beside its data), which
 * is the library's own text where Debian's record gives only a licence's usual wording.
 */
function shippedLicence(pkgName: string): string | undefined {
  const list = [`/var/lib/dpkg/info/${pkgName}.list`, ...filesNamed('/var/lib/dpkg/info', `${pkgName}:`, '.list')].find((f) => existsSync(f));
  if (!list) return undefined;
  const file = readFileSync(list, 'utf8')
    .split('\n')
    .find((f) => !f.startsWith('/usr/share/doc/') && /\/(LICEN[CS]E|COPYING)(\.txt|\.md)?$/i.test(f));
  try {
    return file ? readFileSync(file, 'utf8').replace(/\r\n?/g, '\n').trim() : undefined;
  } catch {
    return undefined;
  }
}

function filesNamed(dir: string, prefix: string, suffix: string): string[] {
  try {
    return readdirSync(dir)
      .filter((n) => n.startsWith(prefix) && n.endsWith(suffix))
      .map((n) => join(dir, n));
  } catch {
    return [];
  }
}

/**
 * The first holder of a Debian copyright file: the first line of the Copyright field of the stanza that
 * covers every file, else the first line that names a holder with a year; "Copyright" is said once.
 */
export function debianCopyright(copyright: string): string {
  const text = copyright.replace(/\r\n?/g, '\n');
  const general = text.split(/\n\s*\n/).find((s) => /^Files:[ \t]*\*[ \t]*$/m.test(s));
  const field = general?.match(/^Copyright:[ \t]*(.*)((?:\n[ \t]+.*)*)/m);
  const first = field ? [field[1], ...field[2].split('\n')].map((l) => l.trim()).find((l) => l !== '' && l !== '.') : undefined;
  const line = first ?? text.split('\n').find((l) => /^\s*(Copyright\b|\(c\)|©)/i.test(l) && /\d{4}/.test(l))?.trim();
  if (!line) return '';
  return `Copyright ${line.replace(/^(Copyright:?|\(c\)|©)\s*/i, '').replace(/^(Copyright\s*)+/i, '')}`.trim();
}

function describe(pkgName: string, shownAs: string): NativeComponent | undefined {
  const version = run('dpkg-query', ['-W', '-f=${Version}', pkgName]);
  const copyrightPath = `/usr/share/doc/${pkgName}/copyright`;
  if (!version || !existsSync(copyrightPath)) return undefined;
  const text = readFileSync(copyrightPath, 'utf8');
  const licences = debianLicences(text);
  // A licence file the library ships is its own whole text, under the name that text goes by.
  const shipped = shippedLicence(pkgName);
  return {
    licences: shipped ? [{ licence: licences[0].licence, body: shipped }] : licences,
    pkg: { name: shownAs, version, copyright: debianCopyright(text) },
  };
}

/** The library files a pkg-config module links (its -l names), found in its -L folders or the system's. */
function linkedBy(module: string, multiarch: string | undefined): { name: string; file: string }[] {
  const flags = run('pkg-config', ['--libs', module])?.split(/\s+/) ?? [];
  const dirs = [...flags.filter((f) => f.startsWith('-L')).map((f) => f.slice(2)), ...(multiarch ? [`/usr/lib/${multiarch}`, `/lib/${multiarch}`] : []), '/usr/lib', '/lib'];
  const out: { name: string; file: string }[] = [];
  for (const name of flags.filter((f) => f.startsWith('-l')).map((f) => f.slice(2))) {
    const file = libraryFile(name, dirs);
    if (file) out.push({ name, file });
  }
  return out;
}

function libraryFile(name: string, dirs: string[]): string | undefined {
  for (const dir of dirs) {
    const path = join(dir, `lib${name}.so`);
    if (existsSync(path)) return realpathSync(path);
  }
  return undefined;
}

/**
 * Every native component the build names, and every library those link, described from this machine;
 * empty where dpkg is absent. Components of one Debian source (a library's -dev and runtime packages,
 * GLib's glib, gio and gobject) are one entry.
 */
export function nativeComponents(repoRoot: string): NativeComponent[] {
  const cmakeText = cmakeFiles.map((f) => (existsSync(join(repoRoot, f)) ? readFileSync(join(repoRoot, f), 'utf8') : '')).join('\n');
  const { modules, cmakePackages, libraries, files } = nativeRequirements(cmakeText);
  const multiarch = run('dpkg-architecture', ['-qDEB_HOST_MULTIARCH']) ?? run('gcc', ['-print-multiarch']);
  // Every file that names a component, in the order the table lists them; their owners asked at once.
  const wanted: { path: string; shownAs: string; linked: boolean }[] = [];
  for (const m of modules) {
    const dir = run('pkg-config', ['--variable=pcfiledir', m]);
    if (dir) wanted.push({ path: join(dir, `${m}.pc`), shownAs: m, linked: false });
  }
  for (const p of cmakePackages) {
    const config = run('sh', ['-c', `ls /usr/share/cmake/${p}/*Config.cmake /usr/lib/*/cmake/${p}/*Config.cmake 2>/dev/null | head -n 1`]);
    if (config) wanted.push({ path: config, shownAs: p, linked: false });
  }
  const libraryDirs = [...(multiarch ? [`/usr/lib/${multiarch}`, `/lib/${multiarch}`] : []), '/usr/lib', '/lib'];
  for (const l of libraries) {
    const file = libraryFile(l, libraryDirs);
    if (file) wanted.push({ path: file, shownAs: `lib${l}`, linked: false });
  }
  for (const f of files) wanted.push({ path: f, shownAs: f.split('/').pop()!, linked: false });
  for (const m of modules) for (const { name, file } of linkedBy(m, multiarch)) wanted.push({ path: file, shownAs: name, linked: true });
  const owning = owners(wanted.map((w) => w.path));

  const found = new Map<string, { component: NativeComponent; names: string[]; linkedOnly: boolean }>();
  for (const { path, shownAs, linked } of wanted) {
    const pkg = owning.get(path);
    if (!pkg) continue;
    const source = run('dpkg-query', ['-W', '-f=${source:Package}', pkg]) || pkg;
    const known = found.get(source);
    if (known) {
      // The names the build gives join; a library met only on a named module's link line adds nothing.
      if ((!linked || known.linkedOnly) && !known.names.includes(shownAs)) {
        known.names.push(shownAs);
        known.component.pkg.name = known.names.join(', ');
      }
      continue;
    }
    const component = describe(pkg, shownAs);
    if (component) found.set(source, { component, names: [shownAs], linkedOnly: linked });
  }
  return [...found.values()].map((f) => f.component);
}
