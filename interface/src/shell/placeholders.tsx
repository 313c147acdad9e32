// Stand-ins for the views that arrive with their own features (binder, editor, story bible, ...).

export function RailPlaceholder({ what }: { what: string }) {
  return <p className="panel-empty">{what}</p>;
}
