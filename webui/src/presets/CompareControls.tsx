import { useEffect } from "react";
import { emitToBackend } from "../bridge/bridge";
import { isEditable } from "../bridge/keyboard";
import type { PresetStatus } from "./userPresets";
import { Arrow } from "../app/ArrowText";

// Ctrl+Z undoes, Ctrl+Shift+Z (and Ctrl+Y) redoes, while the page has the
// keyboard and no text field is being edited (a field undoes its own typing).
export function undoKeyOf(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return undefined;
  const key = e.key.toLowerCase();
  if (key === "z") return e.shiftKey ? "redo" : "undo";
  if (key === "y" && !e.shiftKey) return "redo";
  return undefined;
}

// A/B, copying the setting in use to the other, undo and redo: the editor
// holds both settings and the history, the page asks and shows its status.
export function CompareControls(props: { status: PresetStatus }) {
  const { status } = props;
  const other = status.slot === "A" ? "B" : "A";

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || isEditable(document.activeElement)) return;
      const request = undoKeyOf(e);
      if (request === undefined) return;
      e.preventDefault();
      emitToBackend(request, {});
    };
    // Before the page's hand-off of unused keys to the host sees them.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <div className="compare-controls">
      <button
        type="button"
        className="compare-button"
        aria-label="Undo"
        title="Undo (Ctrl+Z)"
        disabled={!status.canUndo}
        onClick={() => emitToBackend("undo", {})}
      >
        ↶
      </button>
      <button
        type="button"
        className="compare-button"
        aria-label="Redo"
        title="Redo (Ctrl+Shift+Z)"
        disabled={!status.canRedo}
        onClick={() => emitToBackend("redo", {})}
      >
        ↷
      </button>
      <button
        type="button"
        className="compare-button compare-slot"
        aria-label={`Compare: ${status.slot} in use, switch to ${other}`}
        title={`Switch to ${other}`}
        onClick={() => emitToBackend("switchComparison", {})}
      >
        <span className={status.slot === "A" ? "is-active" : ""}>A</span>
        <span className={status.slot === "B" ? "is-active" : ""}>B</span>
      </button>
      <button
        type="button"
        className="compare-button"
        aria-label={`Copy ${status.slot} to ${other}`}
        title={`Copy ${status.slot} to ${other}`}
        onClick={() => emitToBackend("copyComparison", {})}
      >
        {status.slot}
        <Arrow />
        {other}
      </button>
    </div>
  );
}
