// The licence table, made at build time from the packages the bundle contains.
import raw from 'virtual:licences';

import type { LicenceEntry } from '../../build/licences';

export type { LicenceEntry, LicencePackage } from '../../build/licences';

export const licenceTable: LicenceEntry[] = (() => {
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? (parsed as LicenceEntry[]) : [];
  } catch {
    return [];
  }
})();
