// The program's version is set once, in the top-level CMakeLists.txt; the interface build reads it from
// there so the About dialog cannot show a different number from the host and the engine.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

/** The version in a CMake `project(... VERSION x.y.z ...)` call, or undefined when there is none. */
export function projectVersion(cmakeText: string): string | undefined {
  const m = /^[ \t]*project\s*\(\s*\w+\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)/im.exec(cmakeText);
  return m?.[1];
}

/** The version of the program whose CMakeLists.txt sits in `root`. */
export function readProjectVersion(root: string): string {
  const file = resolve(root, 'CMakeLists.txt');
  const version = projectVersion(readFileSync(file, 'utf8'));
  if (!version) throw new Error(`No project version in ${file}.`);
  return version;
}
