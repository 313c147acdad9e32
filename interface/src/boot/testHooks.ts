// Switches for end-to-end tests. They act only in a page driven by automation (`navigator.webdriver`), so a
// writer's program never honours them.

declare global {
  interface Window {
    /** Set by end-to-end tests to exercise the error screen. */
    __TESSALIND_CRASH_ON_RENDER__?: boolean;
  }
}

export const underAutomation = (): boolean => typeof navigator !== 'undefined' && navigator.webdriver === true;

/** Throws while drawing when a test asks for it, to show the error screen. */
export function failDrawingWhenAsked(): void {
  if (underAutomation() && window.__TESSALIND_CRASH_ON_RENDER__) throw new Error('Forced drawing failure');
}
