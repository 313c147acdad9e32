// Error reports: described, stripped of quoted manuscript text, cut to size, written once each
// (at most 50 distinct per page life) to the host's log or, in a browser, to the console.
import { desktop } from '../desktop';

export const REPORT_LIMIT = 50;
export const MESSAGE_LIMIT = 512;
export const STACK_LIMIT = 4000;
const QUOTE_MIN = 24;
const KEEP_BELOW = 200;

export interface ErrorDescription {
  message: string;
  stack: string | null;
}

const quotePatterns = [
  new RegExp(`"([^"]{${QUOTE_MIN},})"`, 'gu'),
  new RegExp(`'([^']{${QUOTE_MIN},})'`, 'gu'),
  new RegExp(`\u201c([^\u201d]{${QUOTE_MIN},})\u201d`, 'gu'),
];

/** Long quoted runs may be the writer's text; identifiers (no white space, short) stay. */
export function redactQuoted(text: string): string {
  let out = text;
  for (const pattern of quotePatterns) {
    out = out.replace(pattern, (match, inner: string) => {
      const length = [...inner].length;
      if (!/\s/u.test(inner) && length < KEEP_BELOW) return match;
      return `"[${length} characters removed]"`;
    });
  }
  return out;
}

export function truncateReport(text: string, limit: number): string {
  const chars = [...text];
  if (chars.length <= limit) return text;
  return `${chars.slice(0, limit).join('')}… [${chars.length - limit} more]`;
}

const clean = (text: string, limit: number) => truncateReport(redactQuoted(text), limit);

export function describeError(error: unknown): ErrorDescription {
  try {
    if (error instanceof Error) {
      return {
        message: clean(`${error.name || 'Error'}: ${error.message}`, MESSAGE_LIMIT),
        stack: typeof error.stack === 'string' ? clean(error.stack, STACK_LIMIT) : null,
      };
    }
    if (typeof error === 'string') return { message: clean(error, MESSAGE_LIMIT), stack: null };
    if (error === null || error === undefined) return { message: `Thrown value was ${String(error)}`, stack: null };
    const ctor = (error as { constructor?: { name?: string } }).constructor?.name;
    return { message: `Thrown value was a ${ctor || typeof error}, not an Error`, stack: null };
  } catch {
    return { message: 'An error could not be described', stack: null };
  }
}

export class ReportLimiter {
  readonly counts = new Map<string, number>();
  suppressed = 0;
  constructor(readonly limit = REPORT_LIMIT) {}

  /** True when the text should be written. */
  accept(text: string): boolean {
    const seen = this.counts.get(text);
    if (seen !== undefined) {
      this.counts.set(text, seen + 1);
      this.suppressed += 1;
      return false;
    }
    if (this.counts.size >= this.limit) {
      this.suppressed += 1;
      return false;
    }
    this.counts.set(text, 1);
    return true;
  }

  summary(): string | null {
    if (this.suppressed < 1) return null;
    return `${this.suppressed} further error ${this.suppressed === 1 ? 'report was' : 'reports were'} suppressed as repeats`;
  }
}

export interface ReportSink {
  isDesktop: boolean;
  log(level: 'error' | 'info', message: string): Promise<void>;
}

const desktopSink: ReportSink = { isDesktop: desktop.isDesktop, log: (level, message) => desktop.log(level, message) };

/** One reporter per page life; tests make their own with a fake sink. */
export function createReporter(sink: ReportSink = desktopSink) {
  const limiter = new ReportLimiter();
  let summaryWritten = false;

  const write = (text: string, stack: string | null, fallbackMessage: string) => {
    try {
      if (sink.isDesktop) {
        sink.log('error', stack ? `${text}\n${stack}` : text).catch(() => console.error(fallbackMessage, stack ?? ''));
      } else {
        console.error(text, stack ?? '');
      }
    } catch {
      console.error(fallbackMessage, stack ?? '');
    }
  };

  return {
    limiter,
    reportError(error: unknown, context?: string | null): void {
      const { message, stack } = describeError(error);
      const text = context ? `[${context}] ${message}` : message;
      if (limiter.accept(text)) write(text, stack, message);
    },
    reportText(value: string, context?: string | null): void {
      let redacted: string;
      try {
        redacted = redactQuoted(value);
      } catch {
        return;
      }
      const text = context ? `[${context}] ${redacted}` : redacted;
      if (limiter.accept(text)) write(text, null, text);
    },
    /** Writes the suppressed count once in the page's life. */
    writeSummary(): void {
      if (summaryWritten) return;
      const line = limiter.summary();
      if (!line) return;
      summaryWritten = true;
      try {
        if (sink.isDesktop) sink.log('info', line).catch(() => {});
        else console.warn(line);
      } catch {
        // the summary is best effort
      }
    },
  };
}

export type Reporter = ReturnType<typeof createReporter>;

const reporter = createReporter();
export const reportError = reporter.reportError;
export const reportText = reporter.reportText;

export function installErrorHandlers(win: Window, r: Reporter = reporter): () => void {
  const onError = (event: ErrorEvent) => {
    if (event.target && event.target !== win) return;
    r.reportError(event.error ?? event.message, 'uncaught');
  };
  const onRejection = (event: PromiseRejectionEvent) => r.reportError(event.reason, 'unhandled rejection');
  const onHide = () => r.writeSummary();
  win.addEventListener('error', onError);
  win.addEventListener('unhandledrejection', onRejection);
  win.addEventListener('pagehide', onHide);
  return () => {
    win.removeEventListener('error', onError);
    win.removeEventListener('unhandledrejection', onRejection);
    win.removeEventListener('pagehide', onHide);
  };
}
