// The stand-in for a rail that has no panel of its own.

export function RailPlaceholder({ what }: { what: string }) {
  return (
    <p className="panel-empty">
      {what} Coming in a later stage.
    </p>
  );
}
