// The interface's folders import only downwards, in the order ARCHITECTURE.md gives, no folders import
// each other, even through others, and no feature shows another's views. Tests are left out: a feature's
// test may run it in the whole program.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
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

/** A file's place: its top folder under `src/`, or its own name for a file there. */
const placeOf = (path: string) => relative(src, path).split(sep)[0];

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    if (e.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [path] : [];
  });
}

/** What a file imports: static and dynamic imports, re-exports and the scripts of the workers it starts. */
function importsOf(path: string): string[] {
  const file = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, false);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      found.push(node.moduleSpecifier.text);
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword && node.arguments[0] && ts.isStringLiteral(node.arguments[0])) {
      found.push(node.arguments[0].text);
    } else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === 'URL' && node.arguments?.[0] && ts.isStringLiteral(node.arguments[0])) {
      const base = node.arguments[1];
      if (base && ts.isPropertyAccessExpression(base) && base.getText(file) === 'import.meta.url') found.push(node.arguments[0].text);
    } else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument) && ts.isStringLiteral(node.argument.literal)) {
      found.push(node.argument.literal.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found.filter((s) => s.startsWith('.')).map((s) => resolve(dirname(path), s.replace(/\?.*$/, '')));
}

interface Edge {
  from: string;
  to: string;
  /** The file that makes the edge and what it imports. */
  where: string;
}

/** The imports from one place to another, each with a file that makes it. */
function folderEdges(root: string): Edge[] {
  const edges = new Map<string, Edge>();
  for (const path of sourceFiles(root)) {
    for (const target of importsOf(path)) {
      if (!target.startsWith(root + sep)) continue;
      const from = placeOf(path);
      const to = placeOf(target);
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

/** The views (components, named with a capital) a file imports from a `.tsx` file of another folder. */
function viewsImported(path: string): string[] {
  const file = ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.Latest, false);
  const found: string[] = [];
  for (const node of file.statements) {
    if (!ts.isImportDeclaration(node) || !ts.isStringLiteral(node.moduleSpecifier) || !node.moduleSpecifier.text.startsWith('.')) continue;
    const clause = node.importClause;
    if (!clause || clause.isTypeOnly) continue;
    const target = resolve(dirname(path), node.moduleSpecifier.text);
    if (!existsSync(`${target}.tsx`) || placeOf(target) === placeOf(path)) continue;
    const names = [clause.name?.text, ...(clause.namedBindings && ts.isNamedImports(clause.namedBindings) ? clause.namedBindings.elements.filter((e) => !e.isTypeOnly).map((e) => (e.propertyName ?? e.name).text) : [])];
    for (const name of names) if (name && /^[A-Z]/.test(name)) found.push(`${relative(src, path)} shows ${name} from ${relative(src, target)}`);
  }
  return found;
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
    const files = sourceFiles(src).filter((path) => FEATURES.includes(placeOf(path)));
    const shown = files.flatMap(viewsImported).filter((line) => FEATURES.includes(line.split(' from ')[1].split(sep)[0]));
    expect(shown).toEqual([]);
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
});
