// The interface's folders import only downwards, in the order ARCHITECTURE.md gives, no folders import
// each other, even through others, and no feature shows another's views. Tests are left out: a feature's
// test may run it in the whole program.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve, sep } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const src = import.meta.dirname;

/** Each layer imports only from the layers before it; the features may use one another's functions. */
const LAYERS: string[][] = [
  ['testBudget.ts', 'virtual.d.ts'],
  ['desktop'],
  ['db'],
  ['text'],
  ['ui'],
  ['store'],
  [
    'about', 'bible', 'binder', 'boot', 'compile', 'ebook', 'editor', 'export', 'import', 'matter', 'notes',
    'pictures', 'planning', 'print', 'project', 'search', 'snapshots', 'spell', 'stats', 'timeline',
  ],
  ['app'],
  ['shell'],
  ['main.tsx'],
];

/** A file's place: its top folder under the root (`src/`), or its own name for a file there. */
const placeOf = (path: string, root = src) => relative(root, path).split(sep)[0];

/** The file an import names, as the bundler finds it: the path itself, with `.ts` or `.tsx`, or its folder's index. */
function moduleFile(from: string, specifier: string): string {
  const base = resolve(dirname(from), specifier.replace(/\?.*$/, ''));
  const isFile = (p: string) => existsSync(p) && statSync(p).isFile();
  return [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')].find(isFile) ?? base;
}

/** A module name written as a string or as a template without substitutions (`import(\`../x\`)`). */
const literal = (node: ts.Node | undefined): string | undefined =>
  node && (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) ? node.text : undefined;

const isDynamicImport = (node: ts.Node): node is ts.CallExpression =>
  ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    if (e.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [path] : [];
  });
}

/**
 * What a file imports: static and dynamic imports, re-exports and the scripts of the workers it starts. A
 * dynamic import whose name is computed cannot be followed, so it is named as `unreadable`.
 */
function importsOf(path: string, unreadable: string[] = []): string[] {
  const file = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, false);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      found.push(node.moduleSpecifier.text);
    } else if (isDynamicImport(node)) {
      const name = literal(node.arguments[0]);
      if (name !== undefined) found.push(name);
      else unreadable.push(`${path}: ${node.getText(file)}`);
    } else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === 'URL' && node.arguments?.[0] && ts.isStringLiteral(node.arguments[0])) {
      const base = node.arguments[1];
      if (base && ts.isPropertyAccessExpression(base) && base.getText(file) === 'import.meta.url') found.push(node.arguments[0].text);
    } else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument) && ts.isStringLiteral(node.argument.literal)) {
      found.push(node.argument.literal.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found.filter((s) => s.startsWith('.')).map((s) => moduleFile(path, s));
}

interface Edge {
  from: string;
  to: string;
  /** The file that makes the edge and what it imports. */
  where: string;
}

/** The imports from one place to another, each with a file that makes it. */
function folderEdges(root: string, unreadable: string[] = []): Edge[] {
  const edges = new Map<string, Edge>();
  for (const path of sourceFiles(root)) {
    for (const target of importsOf(path, unreadable)) {
      if (!target.startsWith(root + sep)) continue;
      const from = placeOf(path, root);
      const to = placeOf(target, root);
      if (from !== to && !edges.has(`${from} ${to}`)) edges.set(`${from} ${to}`, { from, to, where: `${relative(root, path)} imports ${relative(root, target)}` });
    }
  }
  return [...edges.values()];
}

/** The groups of places that reach one another through imports (strongly connected, more than one place). */
function rings(edges: Edge[]): string[][] {
  const next = new Map<string, string[]>();
  for (const e of edges) next.set(e.from, [...(next.get(e.from) ?? []), e.to]);
  const places = [...new Set(edges.flatMap((e) => [e.from, e.to]))].sort();
  const reach = (start: string) => {
    const seen = new Set<string>();
    const todo = [start];
    while (todo.length) for (const to of next.get(todo.pop()!) ?? []) if (!seen.has(to)) (seen.add(to), todo.push(to));
    return seen;
  };
  const reaches = new Map(places.map((p) => [p, reach(p)]));
  const found = new Map<string, string[]>();
  for (const p of places) {
    const ring = places.filter((q) => q === p ? reaches.get(p)!.has(p) : reaches.get(p)!.has(q) && reaches.get(q)!.has(p));
    if (ring.length > 1) found.set(ring.join(' '), ring);
  }
  return [...found.values()];
}

const layerOf = (place: string) => LAYERS.findIndex((layer) => layer.includes(place));
const FEATURES = LAYERS[layerOf('bible')];

/**
 * Where the export `name` of a module is a view (a component, named with a capital, of a `.tsx` file): the
 * `.tsx` file, found through re-exports (`export { X } from`, `export *`, an import exported again), so an
 * index.ts that passes a view on does not hide it.
 */
function viewOrigin(path: string, name: string, seen = new Set<string>()): string | undefined {
  // `default` is asked only when a capital name was passed on from it.
  if ((!/^[A-Z]/.test(name) && name !== 'default') || seen.has(`${path} ${name}`) || !existsSync(path)) return undefined;
  seen.add(`${path} ${name}`);
  if (path.endsWith('.tsx')) return path;
  const file = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, false);
  for (const node of file.statements) {
    if (!ts.isExportDeclaration(node) || node.isTypeOnly) continue;
    const from = literal(node.moduleSpecifier);
    if (from !== undefined && !from.startsWith('.')) continue;
    const clause = node.exportClause;
    if (!clause) {
      const found = from !== undefined ? viewOrigin(moduleFile(path, from), name, seen) : undefined;
      if (found) return found;
      continue;
    }
    if (!ts.isNamedExports(clause)) continue;
    for (const e of clause.elements) {
      if (e.isTypeOnly || e.name.text !== name) continue;
      const local = (e.propertyName ?? e.name).text;
      if (from !== undefined) return viewOrigin(moduleFile(path, from), local, seen);
      // `export { X }` of an imported X: where the import leads.
      for (const imp of file.statements) {
        if (!ts.isImportDeclaration(imp) || !imp.importClause || imp.importClause.isTypeOnly) continue;
        const source = literal(imp.moduleSpecifier);
        const bindings = imp.importClause.namedBindings;
        const match = bindings && ts.isNamedImports(bindings) ? bindings.elements.find((b) => b.name.text === local) : undefined;
        if (source?.startsWith('.') && match) return viewOrigin(moduleFile(path, source), (match.propertyName ?? match.name).text, seen);
      }
    }
  }
  return undefined;
}

/**
 * The views a file takes from another folder: imported (from the view's own file, an explicit `.tsx` path or
 * a folder's index.ts that passes it on), re-exported with `export … from`, or loaded with a dynamic import.
 */
function viewsImported(path: string, root = src): string[] {
  const file = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, false);
  const found: string[] = [];
  const take = (target: string, names: string[], how: string) => {
    if (placeOf(target, root) === placeOf(path, root)) return;
    for (const name of names) {
      const origin = viewOrigin(target, name);
      if (origin) found.push(`${relative(root, path)} ${how} ${name} from ${relative(root, origin)}`);
    }
  };
  const visit = (node: ts.Node) => {
    const source = ts.isImportDeclaration(node) || ts.isExportDeclaration(node) ? literal(node.moduleSpecifier) : undefined;
    if (ts.isImportDeclaration(node) && source?.startsWith('.')) {
      const clause = node.importClause;
      if (clause && !clause.isTypeOnly) {
        const target = moduleFile(path, source);
        // A default import takes its name here: a view's file is named by its view.
        if (clause.name && target.endsWith('.tsx')) take(target, [clause.name.text], 'shows');
        const bindings = clause.namedBindings;
        if (bindings && ts.isNamedImports(bindings)) take(target, bindings.elements.filter((e) => !e.isTypeOnly).map((e) => (e.propertyName ?? e.name).text), 'shows');
        if (bindings && ts.isNamespaceImport(bindings) && target.endsWith('.tsx')) found.push(`${relative(root, path)} shows every view from ${relative(root, target)}`);
      }
    } else if (ts.isExportDeclaration(node) && source?.startsWith('.') && !node.isTypeOnly) {
      const target = moduleFile(path, source);
      const clause = node.exportClause;
      if (clause && ts.isNamedExports(clause)) take(target, clause.elements.filter((e) => !e.isTypeOnly).map((e) => (e.propertyName ?? e.name).text), 're-exports');
      else if (target.endsWith('.tsx') && placeOf(target, root) !== placeOf(path, root)) found.push(`${relative(root, path)} re-exports every view from ${relative(root, target)}`);
    } else if (isDynamicImport(node)) {
      const name = literal(node.arguments[0]);
      const target = name?.startsWith('.') ? moduleFile(path, name) : undefined;
      if (target?.endsWith('.tsx') && placeOf(target, root) !== placeOf(path, root)) found.push(`${relative(root, path)} loads the views from ${relative(root, target)}`);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

/** The views each feature takes from another feature. */
function featuresShowingOthers(root: string): string[] {
  const files = sourceFiles(root).filter((path) => FEATURES.includes(placeOf(path, root)));
  return files.flatMap((path) => viewsImported(path, root)).filter((line) => FEATURES.includes(line.split(' from ')[1].split(sep)[0]));
}

describe('the interface layers', () => {
  const edges = folderEdges(src);

  it('places every folder of the interface in a layer', () => {
    const places = readdirSync(src).filter((name) => !/\.test\.tsx?$/.test(name) && !name.endsWith('.css'));
    expect(places.filter((p) => layerOf(p) < 0)).toEqual([]);
  });

  it('imports only from lower layers, or between features', () => {
    const upward = edges.filter((e) => layerOf(e.to) > layerOf(e.from)).map((e) => e.where);
    expect(upward).toEqual([]);
  });

  it('has no folders that import each other, even through others', () => {
    expect(rings(edges).map((ring) => ring.join(' '))).toEqual([]);
  });

  it('has no feature show the views of another: the shell hands them in', () => {
    expect(featuresShowingOthers(src)).toEqual([]);
  });

  it('follows every dynamic import: none has a computed name', () => {
    const unreadable: string[] = [];
    folderEdges(src, unreadable);
    expect(unreadable).toEqual([]);
  });

  it('finds a ring and an upward import where there is one', () => {
    const made: Edge[] = [
      { from: 'notes', to: 'binder', where: '' },
      { from: 'binder', to: 'planning', where: '' },
      { from: 'planning', to: 'notes', where: '' },
      { from: 'store', to: 'notes', where: '' },
    ];
    expect(rings(made)).toEqual([['binder', 'notes', 'planning']]);
    expect(made.filter((e) => layerOf(e.to) > layerOf(e.from))).toHaveLength(1);
  });

  // A small tree of sources, made for the test: each way of reaching another feature's view, or a folder
  // above, is caught; a function reached the same ways is not a view.
  it('catches a view however it is reached, and an import however it is written', () => {
    const root = mkdtempSync(join(tmpdir(), 'layers-'));
    const write = (path: string, text: string) => {
      mkdirSync(dirname(join(root, path)), { recursive: true });
      writeFileSync(join(root, path), text);
    };
    try {
      write('binder/Binder.tsx', 'export function Binder() { return null; }\nexport const binderWidth = 1;\n');
      write('binder/index.ts', "export { Binder, binderWidth } from './Binder';\n");
      write('planning/Board.tsx', 'export default function Board() { return null; }\n');
      write('planning/index.ts', "import { default as Board } from './Board';\nexport { Board };\n");
      write('notes/reexport.ts', "export { Binder as NotesBinder } from '../binder/Binder';\n");
      write('notes/throughIndex.ts', "import { Binder, binderWidth } from '../binder';\nimport { Board } from '../planning';\nexport const x = [Binder, binderWidth, Board];\n");
      write('notes/explicit.ts', "import { Binder } from '../binder/Binder.tsx';\nexport const y = Binder;\n");
      write('notes/template.ts', 'export const load = () => import(`../binder/Binder`);\n');
      write('notes/computed.ts', "const where = '../binder/Binder';\nexport const load = () => import(where);\n");
      write('store/up.ts', 'export const z = () => import(`../notes/template`);\n');
      expect(featuresShowingOthers(root).sort()).toEqual(
        [
          `notes${sep}explicit.ts shows Binder from binder${sep}Binder.tsx`,
          `notes${sep}reexport.ts re-exports Binder from binder${sep}Binder.tsx`,
          `notes${sep}template.ts loads the views from binder${sep}Binder.tsx`,
          `notes${sep}throughIndex.ts shows Binder from binder${sep}Binder.tsx`,
          `notes${sep}throughIndex.ts shows Board from planning${sep}Board.tsx`,
        ].sort(),
      );
      const unreadable: string[] = [];
      const edges = folderEdges(root, unreadable);
      expect(edges.filter((e) => layerOf(e.to) > layerOf(e.from)).map((e) => `${e.from} ${e.to}`)).toEqual(['store notes']);
      expect(unreadable).toHaveLength(1);
      expect(unreadable[0]).toMatch(/computed\.ts: import\(where\)$/);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
