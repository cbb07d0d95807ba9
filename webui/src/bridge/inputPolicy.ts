// Page-wide input rules: the page is a plug-in's panel, not a document, so
// it never zooms, never shows a context menu, and Space never presses a
// focused button (hosts use Space to play).
import { emitToBackend } from "./bridge";
import { isEditable } from "./keyboard";

const ZOOM_KEYS = new Set(["+", "-", "=", "0"]);

export function installInputPolicy(): () => void {
  const onContextMenu = (e: Event) => e.preventDefault();

  const onWheel = (e: WheelEvent) => {
    if (e.ctrlKey) e.preventDefault();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if ((e.ctrlKey || e.metaKey) && ZOOM_KEYS.has(e.key)) {
      e.preventDefault();
      return;
    }
    if (e.key === " " || e.code === "Space") {
      const focused = document.activeElement;
      if (isEditable(focused)) return;
      if (focused instanceof HTMLElement && focused !== document.body) focused.blur();
      e.preventDefault();
    }
  };

  // Some hosts arm a parameter's automation on Ctrl+Command-click; the editor
  // replays the click natively, so it is seen before any control takes it.
  const onPointerDown = (e: PointerEvent) => {
    if (e.ctrlKey && e.metaKey) emitToBackend("proToolsArmClick", { x: e.clientX, y: e.clientY });
  };

  window.addEventListener("contextmenu", onContextMenu);
  window.addEventListener("wheel", onWheel, { passive: false });
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("pointerdown", onPointerDown, true);
  return () => {
    window.removeEventListener("contextmenu", onContextMenu);
    window.removeEventListener("wheel", onWheel);
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("pointerdown", onPointerDown, true);
  };
}
