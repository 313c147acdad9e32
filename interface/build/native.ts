// The libraries the engine and the host link, and the data files the engine embeds, are found from the
// CMake files that name them and described from the machine's own package records (Debian's dpkg and the
// packages' copyright files), so the About table follows what the build really uses.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { LicencePackage } from './licences';

export interface NativeComponent {
  licence: string;
  body: string;
  pkg: LicencePackage;
}

const cmakeFiles = ['typeset/CMakeLists.txt', 'host/CMakeLists.txt', 'typeset/src/linebreak/module.cmake'];

/** pkg-config modules, CMake packages and embedded files named by the build's CMake files. */
export function nativeRequirements(cmakeText: string): { modules: string[]; cmakePackages: string[]; files: string[] } {
  const modules: string[] = [];
  for (const m of cmakeText.matchAll(/pkg_check_modules\(\s*\w+\s+([^)]*)\)/g)) {
    for (const word of m[1].split(/\s+/)) if (word && !/^[A-Z_]+$/.test(word)) modules.push(word);
  }
  const cmakePackages = [...cmakeText.matchAll(/find_package\(\s*(\w+)/g)].map((m) => m[1]).filter((n) => !['GTest', 'Threads', 'PkgConfig'].includes(n));
  const files = [...cmakeText.matchAll(/set\(\s*\w+\s+(\/usr\/share\/\S+)/g)].map((m) => m[1]);
  return { modules: [...new Set(modules)], cmakePackages: [...new Set(cmakePackages)], files: [...new Set(files)] };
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

/**
 * The licence of the stanza that covers every file, with its text: the stanza's own, else the standalone
 * paragraph of that licence, else the paragraphs of each licence a compound one names.
 */
export function debianLicence(copyright: string): { licence: string; body: string } {
  const stanzas = copyright.replace(/\r\n?/g, '\n').split(/\n\s*\n/);
  const field = (stanza: string, name: string) => stanza.match(new RegExp(`^${name}:[ \\t]*(.*)$`, 'mi'))?.[1].trim();
  const general = stanzas.find((s) => field(s, 'Files') === '*');
  const licence = general ? field(general, 'License') : undefined;
  if (!general || !licence) return { licence: 'See the licence text', body: copyright.trim() };
  const standalone = (id: string) => {
    const own = stanzas.find((s) => !field(s, 'Files') && field(s, 'License') === id);
    return own ? fieldText(own) : '';
  };
  const parts = licence.split(/\s+(?:or|and)\s+/i);
  const body =
    fieldText(general) ||
    standalone(licence) ||
    parts
      .map((id) => [id, standalone(id)] as const)
      .filter(([, text]) => text)
      .map(([id, text]) => (parts.length > 1 ? `${id}\n\n${text}` : text))
      .join('\n\n');
  return { licence, body: body || `See the ${licence} licence.` };
}

function run(cmd: string, args: string[]): string | undefined {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return undefined;
  }
}

/** The Debian package that owns a file, by dpkg's record. */
function owner(path: string): string | undefined {
  return run('dpkg', ['-S', path])?.split('\n')[0].split(':')[0];
}

function describe(pkgName: string, shownAs: string): NativeComponent | undefined {
  const version = run('dpkg-query', ['-W', '-f=${Version}', pkgName]);
  const copyrightPath = `/usr/share/doc/${pkgName}/copyright`;
  if (!version || !existsSync(copyrightPath)) return undefined;
  const text = readFileSync(copyrightPath, 'utf8');
  const { licence, body } = debianLicence(text);
  const copyright = text.split('\n').find((l) => /^\s*(Copyright:?\s)/i.test(l) && /\d{4}/.test(l))?.replace(/^\s*Copyright:\s*/i, 'Copyright ').trim() ?? '';
  return { licence, body, pkg: { name: shownAs, version, copyright } };
}

/** Every native component the build names, described from this machine; empty where dpkg is absent. */
export function nativeComponents(repoRoot: string): NativeComponent[] {
  const cmakeText = cmakeFiles.map((f) => (existsSync(join(repoRoot, f)) ? readFileSync(join(repoRoot, f), 'utf8') : '')).join('\n');
  const { modules, cmakePackages, files } = nativeRequirements(cmakeText);
  const found = new Map<string, NativeComponent>();
  const add = (path: string | undefined, shownAs: string) => {
    const pkg = path && owner(path);
    if (!pkg || found.has(pkg)) return;
    const c = describe(pkg, shownAs);
    if (c) found.set(pkg, c);
  };
  for (const m of modules) {
    const dir = run('pkg-config', ['--variable=pcfiledir', m]);
    add(dir && join(dir, `${m}.pc`), m);
  }
  for (const p of cmakePackages) {
    const config = run('sh', ['-c', `ls /usr/share/cmake/${p}/*Config.cmake /usr/lib/*/cmake/${p}/*Config.cmake 2>/dev/null | head -n 1`]);
    add(config || undefined, p);
  }
  for (const f of files) add(f, f.split('/').pop()!);
  return [...found.values()];
}
