// Page images held for display as object addresses of their PNG bytes, released when replaced.

export function pageUrl(bytes: Uint8Array): string {
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' }));
}

export function releasePages(urls: readonly (string | undefined)[]): void {
  for (const url of urls) if (url) URL.revokeObjectURL(url);
}

/** The length of the run of pages from page 1 without a gap. */
export function leadingRun(urls: readonly unknown[]): number {
  let n = 0;
  while (n < urls.length && urls[n]) n++;
  return n;
}
