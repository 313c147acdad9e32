// Keys shared by the one-line text fields.

/** Enter and Escape end the editing of a one-line field, which stores its text on blur. */
export function leaveOnEnterOrEscape(e: React.KeyboardEvent<HTMLElement>) {
  if (e.key === 'Enter' || e.key === 'Escape') {
    e.preventDefault();
    e.currentTarget.blur();
  }
}
