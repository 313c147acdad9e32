// Whether decoded pixels look like a photograph (stored as JPEG) or flat artwork (kept lossless).

/** Rows sampled at most, so a large picture is judged as quickly as a small one. */
export const SAMPLED_ROWS = 128;
/** Flat drawings and screenshots have long runs of equal neighbours; photographs do not. */
export const FLAT_SHARE = 0.8;

export function looksPhotographic(pixels: ArrayLike<number>, width: number): boolean {
  const count = Math.floor(pixels.length / 4);
  for (let i = 3; i < count * 4; i += 4) if (pixels[i] < 250) return false;
  const rows = Math.floor(count / Math.max(1, width));
  if (width < 2 || rows < 1) return false;
  const step = Math.max(1, Math.floor(rows / SAMPLED_ROWS));
  let equal = 0;
  let pairs = 0;
  for (let y = 0; y < rows; y += step) {
    const row = y * width * 4;
    for (let x = 1; x < width; x++) {
      const a = row + (x - 1) * 4;
      const b = row + x * 4;
      if (pixels[a] === pixels[b] && pixels[a + 1] === pixels[b + 1] && pixels[a + 2] === pixels[b + 2]) equal++;
      pairs++;
    }
  }
  return pairs > 0 && equal / pairs < FLAT_SHARE;
}
