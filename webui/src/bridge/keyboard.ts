// The web view keeps the keyboard once the user clicks into it, and the
// host's shortcuts (space to play) would stop working. The page keeps it only
// while it has a use for it: a control has focus (so Tab and the arrows work
// there), a text field is being edited, or a component has taken a hold.
// Otherwise it hands the keyboard back; and a key the page has no use for is
// handed on to the host with the keyboard, so the host still sees it.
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

// An element that acts on Enter itself (a button, a link, a list entry).
function activatesOnEnter(element: Element | null): boolean {
  if (element === null) return false;
  if (element instanceof HTMLButtonElement || element instanceof HTMLAnchorElement) return true;
  const role = element.getAttribute("role");
  return role === "button" || role === "option" || role === "radio" || role === "menuitem" || role === "slider";
}

const hasFocus = (element: Element | null) => element !== null && element !== document.body;

let holds = 0;
let pointersDown = 0;

export function isIdle(): boolean {
  return pointersDown === 0 && holds === 0 && !hasFocus(document.activeElement);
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

const MODIFIER_KEYS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "Fn"]);

// Whether a key press that reached the window belongs to the host: nothing
// on the page used it, and it is not one the page keeps for itself (Tab to
// move between controls, Escape to close what is open, typing into a field,
// Enter on a control).
export function isKeyForTheHost(e: KeyboardEvent, focused: Element | null): boolean {
  if (e.defaultPrevented || MODIFIER_KEYS.has(e.key) || e.isComposing) return false;
  if (isEditable(focused)) return false;
  if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) return false;
  if (e.key === "Escape") return false;
  if (e.key === "Enter" && activatesOnEnter(focused)) return false;
  return true;
}

export interface ForwardedKey {
  key: string;
  code: string;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  meta: boolean;
}

// Gives the keyboard back to the host together with this key, which the
// editor passes on to the host's window; the page lets go of its focus so it
// stays idle.
export function forwardKeyToHost(e: KeyboardEvent): void {
  e.preventDefault();
  const key: ForwardedKey = {
    key: e.key,
    code: e.code,
    shift: e.shiftKey,
    ctrl: e.ctrlKey,
    alt: e.altKey,
    meta: e.metaKey,
  };
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  emitToBackend("releaseKeyboardToHost", { key });
}

// Keyboard mode: the focus ring shows from the first key the page uses until
// the next pointer press.
const KEYBOARD_MODE = "keyboard-mode";

export function installKeyboardHandOff(): () => void {
  const onDown = () => {
    pointersDown += 1;
    document.documentElement.classList.remove(KEYBOARD_MODE);
  };
  const onUp = () => {
    pointersDown = Math.max(0, pointersDown - 1);
    window.setTimeout(checkIdle, 60);
  };
  const onFocusOut = () => window.setTimeout(checkIdle, 0);
  const onKeyDownFirst = (e: KeyboardEvent) => {
    if (!MODIFIER_KEYS.has(e.key)) document.documentElement.classList.add(KEYBOARD_MODE);
  };
  // After every component has had the key.
  const onKeyDown = (e: KeyboardEvent) => {
    const focused = document.activeElement;
    if (isKeyForTheHost(e, focused)) {
      forwardKeyToHost(e);
      return;
    }
    // An Escape that closed nothing lets go of the focused control.
    if (e.key === "Escape" && !e.defaultPrevented && !isEditable(focused) && focused instanceof HTMLElement) {
      focused.blur();
    }
  };

  window.addEventListener("pointerdown", onDown, true);
  window.addEventListener("pointerup", onUp, true);
  window.addEventListener("pointercancel", onUp, true);
  window.addEventListener("focusout", onFocusOut, true);
  window.addEventListener("keydown", onKeyDownFirst, true);
  window.addEventListener("keydown", onKeyDown);
  const start = window.setTimeout(checkIdle, 0);
  return () => {
    window.clearTimeout(start);
    window.removeEventListener("pointerdown", onDown, true);
    window.removeEventListener("pointerup", onUp, true);
    window.removeEventListener("pointercancel", onUp, true);
    window.removeEventListener("focusout", onFocusOut, true);
    window.removeEventListener("keydown", onKeyDownFirst, true);
    window.removeEventListener("keydown", onKeyDown);
  };
}
