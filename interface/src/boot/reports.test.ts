import { describe, expect, it, vi } from 'vitest';
import { createReporter, describeError, redactQuoted, ReportLimiter, truncateReport } from './reports';

function sink() {
  const lines: [string, string][] = [];
  return { lines, sink: { isDesktop: true, log: async (level: 'error' | 'info', m: string) => void lines.push([level, m]) } };
}

describe('error reports', () => {
  it('writes a repeated error once and counts the repeats when the page hides', async () => {
    const { lines, sink: s } = sink();
    const r = createReporter(s);
    for (let i = 0; i < 1000; i++) r.reportError(new TypeError('x is undefined'), 'uncaught');
    r.writeSummary();
    r.writeSummary();
    await Promise.resolve();
    expect(lines.map(([level, m]) => [level, m.split('\n')[0]])).toEqual([
      ['error', '[uncaught] TypeError: x is undefined'],
      ['info', '999 further error reports were suppressed as repeats'],
    ]);
  });

  it('stops at 50 distinct reports and counts the rest as suppressed', () => {
    const limiter = new ReportLimiter();
    const accepted = Array.from({ length: 52 }, (_, i) => limiter.accept(`error ${i}`)).filter(Boolean);
    expect(accepted).toHaveLength(50);
    expect(limiter.accept('error 0')).toBe(false);
    expect(limiter.suppressed).toBe(3);
    expect(new ReportLimiter().summary()).toBeNull();
    const one = new ReportLimiter();
    one.accept('a');
    one.accept('a');
    expect(one.summary()).toBe('1 further error report was suppressed as repeats');
  });

  it('removes long quoted prose but keeps quoted identifiers', () => {
    const sentence = 'She walked into the room and sat.';
    expect(redactQuoted(`bad "${sentence}" here`)).toBe(`bad "[${sentence.length} characters removed]" here`);
    const word = 'a'.repeat(30);
    expect(redactQuoted(`key '${word}'`)).toBe(`key '${word}'`);
    expect(redactQuoted(`\u201c${'b'.repeat(200)}\u201d`)).toBe('"[200 characters removed]"');
    expect(redactQuoted('"short one"')).toBe('"short one"');
  });

  it('cuts long messages and notes how much was left out', () => {
    expect(truncateReport('x'.repeat(600), 512)).toBe(`${'x'.repeat(512)}… [88 more]`);
    expect(describeError(new Error('y'.repeat(600))).message).toMatch(/… \[95 more\]$/);
  });

  it.each([
    [42, 'Thrown value was a Number, not an Error'],
    [null, 'Thrown value was null'],
    [undefined, 'Thrown value was undefined'],
    ['plain', 'plain'],
    [{}, 'Thrown value was a Object, not an Error'],
    [Object.create(null), 'Thrown value was a object, not an Error'],
  ])('describes %j', (value, message) => {
    expect(describeError(value).message).toBe(message);
  });

  it('falls back to the console when the log fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const r = createReporter({ isDesktop: true, log: async () => Promise.reject(new Error('no log')) });
    r.reportError(new Error('boom'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(error).toHaveBeenCalledWith('Error: boom', expect.any(String));
    error.mockRestore();
  });
});
