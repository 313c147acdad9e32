// Heading templates: "{name}" tokens filled from a table of values.

const TOKEN = /\{([A-Za-z0-9_]+)\}/g;

/** Replaces each braced name that has a value; a name without one stays as written. */
export function fillTemplate(template: string, values: Record<string, string | number>): string {
  return template.replace(TOKEN, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

const units = [
  '', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen',
];
const tens = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

const isWhole = (n: number, max: number) => Number.isInteger(n) && n >= 1 && n <= max;

/** English cardinal words, each capitalised, for 1 to 999 ("Three Hundred Forty-One"); else digits. */
export function numberInWords(n: number): string {
  if (!isWhole(n, 999)) return String(n);
  const below100 = (v: number) => (v < 20 ? units[v] : tens[Math.floor(v / 10)] + (v % 10 ? '-' + units[v % 10] : ''));
  const hundreds = Math.floor(n / 100);
  const rest = n % 100;
  if (hundreds === 0) return below100(rest);
  return `${units[hundreds]} Hundred${rest ? ' ' + below100(rest) : ''}`;
}

const romanPairs: [number, string][] = [
  [1000, 'M'], [900, 'CM'], [500, 'D'], [400, 'CD'], [100, 'C'], [90, 'XC'],
  [50, 'L'], [40, 'XL'], [10, 'X'], [9, 'IX'], [5, 'V'], [4, 'IV'], [1, 'I'],
];

/** Upper-case roman numerals for 1 to 3999; else digits. */
export function romanNumeral(n: number): string {
  if (!isWhole(n, 3999)) return String(n);
  let rest = n;
  let out = '';
  for (const [value, letters] of romanPairs) {
    while (rest >= value) {
      out += letters;
      rest -= value;
    }
  }
  return out;
}

/** The tokens a chapter number gives its heading templates. */
export function numberTokens(n: number): { n: string; words: string; roman: string } {
  return { n: String(n), words: numberInWords(n), roman: romanNumeral(n) };
}
