// Listeners on the document that would keep a closed editor alive, with its whole document and node
// views: the editor is unmounted whenever the writer leaves the writing views, so each would pile up.
import { Extension, type NodeViewRenderer } from '@tiptap/core';

type GuardedView = { dom: HTMLElement; input?: { hideSelectionGuard?: (() => void) | null } };

/**
 * Showing a picture as selected makes ProseMirror watch the document's selection changes until the
 * selection moves; a view destroyed before then stays reachable from that listener.
 */
export function releaseSelectionGuard(view: GuardedView): void {
  const input = view.input;
  const guard = input?.hideSelectionGuard;
  if (!input || !guard) return;
  view.dom.ownerDocument.removeEventListener('selectionchange', guard);
  input.hideSelectionGuard = null;
}

export const SelectionGuard = Extension.create({
  name: 'selectionGuard',
  onDestroy() {
    // Emitted before the view itself is taken down, while it can still be reached.
    const view = (this.editor as unknown as { editorView: GuardedView | null }).editorView;
    if (view) releaseSelectionGuard(view);
  },
});

const DRAG_ENDS = ['mouseup', 'dragend', 'drop'] as const;

interface DraggableNodeView {
  dom: HTMLElement;
  isDragging: boolean;
  node: { type: { spec: { draggable?: boolean } } };
  editor: { isEditable: boolean };
  stopEvent(event: Event): boolean;
}

/**
 * A press on a node view's drag handle marks it as dragging until the press or the drag ends. The
 * framework waits for each of those three ends with a listener of its own, and a plain click (no drag)
 * leaves two of them on the document for good, each holding the view; here one ending removes all three.
 */
export function releasingDragHandle(renderer: NodeViewRenderer): NodeViewRenderer {
  return (props) => {
    const made = renderer(props);
    const view = made as unknown as DraggableNodeView;
    const stop = view.stopEvent.bind(view);
    view.stopEvent = (event: Event) => {
      const handle = event.type === 'mousedown' ? (event.target as Element | null)?.closest?.('[data-drag-handle]') : null;
      if (handle && view.dom.contains(handle) && !view.isDragging && view.editor.isEditable && view.node.type.spec.draggable) {
        // Marked first, so that the framework's own handling sees a drag under way and adds nothing.
        view.isDragging = true;
        const end = () => {
          view.isDragging = false;
          for (const type of DRAG_ENDS) document.removeEventListener(type, end);
        };
        for (const type of DRAG_ENDS) document.addEventListener(type, end);
      }
      return stop(event);
    };
    return made;
  };
}
