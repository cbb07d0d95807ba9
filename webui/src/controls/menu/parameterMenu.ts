// Right-click on a control (or the context-menu key on a focused one) asks
// the editor for the host's own menu for that parameter (automation, MIDI
// learn). Where the host offers none the editor says so with the event
// `parameterMenu`, and the page shows a small menu of its own; without an
// editor it shows its own at once.
import { useSyncExternalStore } from "react";
import { addBackendEventListener, emitToBackend } from "../../bridge/bridge";
import { isDetached } from "../../bridge/parameterHandles";

export interface MenuRequest {
  id: string;
  // Client (window) coordinates of the pointer.
  x: number;
  y: number;
}

let open: MenuRequest | null = null;
const listeners = new Set<() => void>();

function setOpen(next: MenuRequest | null) {
  open = next;
  for (const l of [...listeners]) l();
}

export function openOwnParameterMenu(request: MenuRequest): void {
  setOpen(request);
}

export function closeParameterMenu(): void {
  setOpen(null);
}

export function useOpenParameterMenu(): MenuRequest | null {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    () => open,
  );
}

function isMenuRequest(v: unknown): v is MenuRequest {
  if (typeof v !== "object" || v === null) return false;
  const r = v as Record<string, unknown>;
  return typeof r.id === "string" && Number.isFinite(r.x) && Number.isFinite(r.y);
}

export function showParameterMenu(request: MenuRequest): void {
  if (isDetached()) openOwnParameterMenu(request);
  else emitToBackend("showParameterMenu", request);
}

export function installParameterMenus(): () => void {
  const onContextMenu = (e: MouseEvent) => {
    const control = (e.target as Element | null)?.closest?.("[data-param]");
    if (!(control instanceof HTMLElement)) return;
    e.preventDefault();
    let { clientX: x, clientY: y } = e;
    // From the keyboard the event has no pointer position: below the control.
    if (x === 0 && y === 0) {
      const r = control.getBoundingClientRect();
      x = r.left + r.width / 2;
      y = r.bottom;
    }
    showParameterMenu({ id: control.dataset.param!, x: Math.round(x), y: Math.round(y) });
  };
  window.addEventListener("contextmenu", onContextMenu);
  const unlisten = addBackendEventListener("parameterMenu", (payload) => {
    if (isMenuRequest(payload)) openOwnParameterMenu(payload);
  });
  return () => {
    window.removeEventListener("contextmenu", onContextMenu);
    unlisten?.();
  };
}
