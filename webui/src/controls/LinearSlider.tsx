import { useEffect, useRef } from "react";
import { currentStage } from "../stage/StageScale";
import { capturePointer } from "./capturePointer";
import { watchDragEnd } from "./dragEnd";
import { setPageCursor } from "./pageCursor";

// A slider that sets its value where the pointer is along its track. The
// track's rectangle is measured on screen and corrected for the stage's
// scaling, so the pointer lands on the right value under zoom or transform.
export function LinearSlider(props: {
  orientation: "horizontal" | "vertical";
  position: number;
  onPosition: (position: number) => void;
  onDragStart: () => void;
  onDragEnd: () => void;
  onDoubleClick?: () => void;
  className?: string;
  style?: React.CSSProperties;
  ariaLabel: string;
  children?: React.ReactNode;
  attributes?: Record<string, number>;
}) {
  const element = useRef<HTMLDivElement>(null);
  const endDrag = useRef<(() => void) | null>(null);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => () => endDrag.current?.(), []);

  const positionAt = (e: PointerEvent | React.PointerEvent) => {
    const el = element.current;
    if (el === null) return 0;
    const r = el.getBoundingClientRect();
    const f = currentStage.correction;
    const p =
      latest.current.orientation === "horizontal"
        ? (e.clientX - r.left * f) / (r.width * f)
        : 1 - (e.clientY - r.top * f) / (r.height * f);
    return Math.min(1, Math.max(0, p));
  };

  const onPointerDown = (e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || endDrag.current !== null) return;
    const el = e.currentTarget;
    capturePointer(el, e.pointerId);
    const cursor = props.orientation === "horizontal" ? "ew-resize" : "ns-resize";
    setPageCursor(cursor);
    latest.current.onDragStart();
    latest.current.onPosition(positionAt(e));
    endDrag.current = watchDragEnd(
      el,
      e.pointerId,
      (move) => latest.current.onPosition(positionAt(move)),
      () => {
        endDrag.current = null;
        setPageCursor(null);
        latest.current.onDragEnd();
      },
    );
  };

  return (
    <div
      ref={element}
      className={props.className}
      style={props.style}
      role="slider"
      aria-label={props.ariaLabel}
      aria-orientation={props.orientation}
      aria-valuemin={0}
      aria-valuemax={1}
      aria-valuenow={Number(props.position.toFixed(3))}
      onPointerDown={onPointerDown}
      onDoubleClick={props.onDoubleClick}
      {...props.attributes}
    >
      {props.children}
    </div>
  );
}
