// The licence table, made at build time from the packages the bundle contains.
import raw from 'virtual:licences';

export interface LicencePackage {
  name: string;
  version: string;
  copyright: string;
}
export interface LicenceEntry {
  id: string;
  body: string;
  packages: LicencePackage[];
}

export const licenceTable: LicenceEntry[] = (() => {
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) ? (parsed as LicenceEntry[]) : [];
  } catch {
    return [];
  }
})();
