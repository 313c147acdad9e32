// Scene fields: the writer's own columns for scenes, with the built-in point of view, and the
// reading, filtering and sorting that the corkboard, the outline and the inspector share.
import type { Id, ProjectRow, SceneFieldDef, SceneRow } from '../db/types';

export const povField: SceneFieldDef = { id: '@pov', label: 'Point of view', type: 'list' };

export const fieldTypeLabels: Record<SceneFieldDef['type'], string> = { text: 'Text', list: 'List', checkbox: 'Tick box' };

/** The columns of the corkboard and outline: the project's fields in order, then the point of view. */
export function sceneColumns(project: Pick<ProjectRow, 'sceneFields'> | null | undefined): SceneFieldDef[] {
  return [...(project?.sceneFields ?? []), povField];
}

export function readFieldValue(scene: Pick<SceneRow, 'pov' | 'fields'>, field: Pick<SceneFieldDef, 'id'>): string {
  if (field.id === povField.id) return scene.pov ?? '';
  return scene.fields?.[field.id] ?? '';
}

/** The scene's values with one changed: kept as typed, or removed when blank. */
export function withFieldValue(scene: Pick<SceneRow, 'fields'>, fieldId: Id, text: string): Record<Id, string> {
  const fields = { ...(scene.fields ?? {}) };
  if (text.trim() !== '') fields[fieldId] = text;
  else delete fields[fieldId];
  return fields;
}

export function displayFieldValue(scene: Pick<SceneRow, 'pov' | 'fields'>, field: SceneFieldDef): string {
  const value = readFieldValue(scene, field);
  if (field.type === 'checkbox') return value.trim() === 'yes' ? 'Yes' : '—';
  return value === '' ? '—' : value;
}

const byLocale = (a: string, b: string) => a.localeCompare(b);

/** The values offered for a list field and for filtering, over every scene of the book. */
export function fieldChoices(scenes: Pick<SceneRow, 'pov' | 'fields'>[], field: SceneFieldDef): string[] {
  if (field.id === povField.id) {
    const seen = new Map<string, string>();
    for (const scene of scenes) {
      const value = scene.pov.trim();
      if (value !== '' && !seen.has(value.toLowerCase())) seen.set(value.toLowerCase(), value);
    }
    return [...seen.values()].sort(byLocale);
  }
  const values = new Set<string>();
  for (const option of field.options ?? []) if (option.trim() !== '') values.add(option.trim());
  for (const scene of scenes) {
    const value = readFieldValue(scene, field).trim();
    if (value !== '') values.add(value);
  }
  return [...values].sort(byLocale);
}

export interface SceneFilter {
  fieldId: Id;
  value: string;
}
export interface SceneSort {
  fieldId: Id;
  ascending: boolean;
}
export type SortScope = 'chapter' | 'book';

export function matchesFilters(scene: Pick<SceneRow, 'pov' | 'fields'>, columns: SceneFieldDef[], filters: SceneFilter[]): boolean {
  return filters.every((filter) => {
    const field = columns.find((c) => c.id === filter.fieldId);
    if (!field) return true;
    const value = readFieldValue(scene, field).trim();
    return field.id === povField.id ? value.toLowerCase() === filter.value.toLowerCase() : value === filter.value;
  });
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** A stable sorted copy: Day 2 before Day 10, case and accents ignored, empty values last either way. */
export function sortByField<T extends Pick<SceneRow, 'pov' | 'fields'>>(scenes: T[], field: SceneFieldDef, ascending: boolean): T[] {
  const keyed = scenes.map((scene, at) => ({ scene, at, value: readFieldValue(scene, field).trim() }));
  keyed.sort((a, b) => {
    if (a.value === '' || b.value === '') return (a.value === '' ? 1 : 0) - (b.value === '' ? 1 : 0) || a.at - b.at;
    return (ascending ? collator.compare(a.value, b.value) : collator.compare(b.value, a.value)) || a.at - b.at;
  });
  return keyed.map((k) => k.scene);
}

/** The next sort after a click on a field's header: ascending, descending, then none. */
export function nextSort(sort: SceneSort | null, fieldId: Id): SceneSort | null {
  if (!sort || sort.fieldId !== fieldId) return { fieldId, ascending: true };
  return sort.ascending ? { fieldId, ascending: false } : null;
}

export function normaliseSceneField(field: Partial<SceneFieldDef> & { id: Id }): SceneFieldDef {
  const label = typeof field.label === 'string' && field.label.trim() !== '' ? field.label : 'Untitled field';
  const type = field.type ?? 'text';
  if (type !== 'list') return { id: field.id, label, type };
  const options = (field.options ?? []).map((o) => o.trim()).filter((o) => o !== '');
  return { id: field.id, label, type, options };
}
