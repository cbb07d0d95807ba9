// Ends a pointer drag on every way the pointer can be lost, not only on
// release: cancel, a move with no button held, the window losing focus, the
// page being hidden. Returns a function that ends the drag early.
export function watchDragEnd(
  element: Element,
  pointerId: number,
  onMove: (e: PointerEvent) => void,
  onEnd: () => void,
): () => void {
  let active = true;
  const finish = () => {
    if (!active) return;
    active = false;
    remove();
    onEnd();
  };
  const move = (e: Event) => {
    const pe = e as PointerEvent;
    if (pe.pointerId !== pointerId) return;
    if (pe.buttons === 0) return finish();
    onMove(pe);
  };
  const up = (e: Event) => {
    if ((e as PointerEvent).pointerId === pointerId) finish();
  };
  const visibility = () => {
    if (document.hidden) finish();
  };
  element.addEventListener("pointermove", move);
  element.addEventListener("pointerup", up);
  element.addEventListener("pointercancel", up);
  element.addEventListener("lostpointercapture", up);
  window.addEventListener("blur", finish);
  document.addEventListener("visibilitychange", visibility);
  const remove = () => {
    element.removeEventListener("pointermove", move);
    element.removeEventListener("pointerup", up);
    element.removeEventListener("pointercancel", up);
    element.removeEventListener("lostpointercapture", up);
    window.removeEventListener("blur", finish);
    document.removeEventListener("visibilitychange", visibility);
  };
  return finish;
}
