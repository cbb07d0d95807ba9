// The web view keeps the keyboard once the user clicks into it, and the
// host's shortcuts (space to play) stop working. Whenever the page is idle
// it hands the keyboard back. Components that need typed keys take a hold.
import { emitToBackend } from "./bridge";

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "tel", "url", "password", "number"]);

export function isEditable(element: Element | null): boolean {
  if (element === null) return false;
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  if (element instanceof HTMLInputElement) {
    const type = (element.getAttribute("type") ?? "text").toLowerCase();
    return TEXT_INPUT_TYPES.has(type);
  }
  return false;
}

let holds = 0;
let pointersDown = 0;

export function isIdle(): boolean {
  return pointersDown === 0 && holds === 0 && !isEditable(document.activeElement);
}

export function checkIdle(): void {
  if (isIdle()) emitToBackend("releaseKeyboardToHost", {});
}

// Keeps the keyboard in the page until the returned function is called.
export function takeKeyboardHold(): () => void {
  holds += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds -= 1;
    if (holds === 0) checkIdle();
  };
}

export function keyboardHolds(): number {
  return holds;
}

export function installKeyboardHandOff(): () => void {
  const onDown = () => {
    pointersDown += 1;
  };
  const onUp = () => {
    pointersDown = Math.max(0, pointersDown - 1);
    window.setTimeout(checkIdle, 60);
  };
  const onFocusOut = () => window.setTimeout(checkIdle, 0);

  window.addEventListener("pointerdown", onDown, true);
  window.addEventListener("pointerup", onUp, true);
  window.addEventListener("pointercancel", onUp, true);
  window.addEventListener("focusout", onFocusOut, true);
  const start = window.setTimeout(checkIdle, 0);
  return () => {
    window.clearTimeout(start);
    window.removeEventListener("pointerdown", onDown, true);
    window.removeEventListener("pointerup", onUp, true);
    window.removeEventListener("pointercancel", onUp, true);
    window.removeEventListener("focusout", onFocusOut, true);
  };
}
