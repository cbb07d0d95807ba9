// Keeps a drag's pointer events coming to the element that started it. A
// pointer that is no longer active (or an event the page made itself) cannot
// be captured; the drag then goes on with the events the element gets.
export function capturePointer(element: Element, pointerId: number): void {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // not capturable: nothing to do
  }
}
