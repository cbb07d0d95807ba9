import { useRef } from "react";
import { currentStage } from "../stage/StageScale";
import { setPageCursor } from "./pageCursor";
import { usePointerDrag } from "./pointerDrag";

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
  const drag = usePointerDrag();
  const latest = useRef(props);
  latest.current = props;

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
    const started = drag.start(e, {
      onMove: (move) => latest.current.onPosition(positionAt(move)),
      onEnd: () => {
        setPageCursor(null);
        latest.current.onDragEnd();
      },
    });
    if (!started) return;
    setPageCursor(props.orientation === "horizontal" ? "ew-resize" : "ns-resize");
    latest.current.onDragStart();
    latest.current.onPosition(positionAt(e));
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
