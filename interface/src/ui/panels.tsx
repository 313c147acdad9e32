// The resizable panel group, wrapped so views do not depend on the library's names.
import { Group, Panel, Separator } from 'react-resizable-panels';
import type { ReactNode } from 'react';

export interface PanelSpec {
  id: string;
  /** Percentages of the group. */
  defaultSize: number;
  minSize: number;
  maxSize?: number;
  collapsible?: boolean;
  className?: string;
  /** The name read out for the handle before this panel, which the keyboard can move too. */
  handleLabel?: string;
  content: ReactNode;
}

export function PanelGroup({ panels, className }: { panels: PanelSpec[]; className?: string }) {
  return (
    <Group orientation="horizontal" className={className}>
      {panels.flatMap((p, i) => [
        i > 0 ? <Separator key={`${p.id}-handle`} aria-label={p.handleLabel ?? 'Resize the panels'} className={`panel-handle ${panels[i - 1].className ?? ''}`} /> : null,
        <Panel
          key={p.id}
          id={p.id}
          defaultSize={`${p.defaultSize}`}
          minSize={`${p.minSize}`}
          maxSize={p.maxSize === undefined ? undefined : `${p.maxSize}`}
          collapsible={p.collapsible}
          className={p.className}
        >
          {p.content}
        </Panel>,
      ])}
    </Group>
  );
}
