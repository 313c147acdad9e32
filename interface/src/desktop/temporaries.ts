// The desktop writes a file through a temporary one beside it, named `.NAME.tmp-` and 16 hexadecimal
// digits, and renames that onto NAME. A program ended half-way through leaves the temporary file behind.
const TEMPORARY = /^\.(.+)\.tmp-[0-9a-f]{16}$/;

/** A temporary file the desktop wrote for a file whose name passes `ours`. */
export function isOurTemporary(name: string, ours: (target: string) => boolean): boolean {
  const m = TEMPORARY.exec(name);
  return !!m && ours(m[1]!);
}
