// Imported first by the entry script, so this notes when the script started running.
export const scriptStartedAt: number = typeof performance !== 'undefined' ? performance.now() : 0;
