// Picture file names: media types by extension, and which names may reach a path.

export const pictureTypes: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  avif: 'image/avif',
  svg: 'image/svg+xml',
};

export const pictureExtensions = Object.keys(pictureTypes);

/** The text after the last point, in lower case; empty when there is no point. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function pictureMimeType(name: string): string {
  return pictureTypes[extensionOf(name)] ?? 'application/octet-stream';
}

export function isPictureFileName(name: string): boolean {
  return name.includes('.') && extensionOf(name) in pictureTypes;
}

const generated = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.([a-z]+)$/;

/**
 * Only a name the program generated (an identifier with a picture extension) is ever joined to a
 * folder path, so a name taken from a document or a pasted page cannot lead anywhere else.
 */
export function isGeneratedPictureName(name: unknown): name is string {
  if (typeof name !== 'string') return false;
  const m = generated.exec(name);
  return !!m && m[1] in pictureTypes;
}

/** A name the folder itself listed: one plain file name, never a path. */
export function isPlainFileName(name: string): boolean {
  return name !== '' && name !== '.' && name !== '..' && !/[\\/\0]/.test(name) && !name.includes('..');
}

export function newPictureName(mime: string): string {
  const ext = mime === 'image/jpeg' ? 'jpg' : mime === 'image/svg+xml' ? 'svg' : 'png';
  return `${crypto.randomUUID()}.${ext}`;
}
