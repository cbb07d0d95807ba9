import { useRef } from "react";
import { currentStage } from "../stage/StageScale";
import { useValueGestures, type ValueGestureProps } from "./gestures/useValueGestures";

// A Shift-drag moves the value a quarter as far as the pointer.
const FINE_DRAG = 4;

// A straight slider (the mix bar, the gains). Like the knobs, a drag moves
// the value by the pointer's movement along the track: the thumb follows
// the pointer from wherever it was, and a click never jumps it. The track's
// length is measured on screen and corrected for the stage's scaling.
export function LinearSlider(
  props: ValueGestureProps & {
    orientation: "horizontal" | "vertical";
    onDoubleClick?: () => void;
    className?: string;
    style?: React.CSSProperties;
    ariaLabel: string;
    valueText: string;
    children?: React.ReactNode;
    attributes?: Record<string, string | number>;
  },
) {
  const element = useRef<HTMLDivElement>(null);
  const trackPixels = () => {
    const r = element.current?.getBoundingClientRect();
    const length = r ? (props.orientation === "horizontal" ? r.width : r.height) * currentStage.correction : 0;
    return length > 0 ? length : 100;
  };
  const gestures = useValueGestures(element, props, {
    axis: props.orientation === "horizontal" ? "horizontal" : "vertical",
    pixelsPerTravel: (fine) => trackPixels() * (fine ? FINE_DRAG : 1),
    cursor: props.orientation === "horizontal" ? "ew-resize" : "ns-resize",
  });
  const shown = gestures.dragValue ?? props.value;

  return (
    <div
      ref={element}
      className={props.className}
      style={props.style}
      role="slider"
      tabIndex={0}
      aria-label={props.ariaLabel}
      aria-orientation={props.orientation}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Number((shown * 100).toFixed(1))}
      aria-valuetext={props.valueText}
      onPointerDown={gestures.onPointerDown}
      onKeyDown={gestures.onKeyDown}
      onDoubleClick={props.onDoubleClick}
      {...props.attributes}
    >
      {props.children}
    </div>
  );
}
