// Page-wide input rules: the page is a plug-in's panel, not a document, so
// it never zooms, never shows the browser's context menu, and Space never
// presses a focused button (hosts use Space to play).
import { emitToBackend } from "./bridge";
import { forwardKeyToHost, isEditable } from "./keyboard";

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
    // Space is the host's (play and stop), never a press of the focused
    // button: it goes on to the host with the keyboard.
    if (e.key === " " || e.code === "Space") {
      if (isEditable(document.activeElement)) return;
      forwardKeyToHost(e);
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
