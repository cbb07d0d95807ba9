import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState, type ReactNode } from "react";
import { usePointerDrag } from "../controls/gestures/pointerDrag";
import { currentStage } from "../stage/StageScale";

const INSET = 3;
const MIN_THUMB = 24;

// Where the thumb sits and how tall it is, for a column of this size.
export function thumbGeometry(visible: number, content: number, scrollTop: number) {
  if (content <= visible + 1) return null;
  const height = Math.max(MIN_THUMB, ((visible - 6) * visible) / content);
  const travel = visible - 2 * INSET - height;
  const top = INSET + (travel * scrollTop) / (content - visible);
  return { top, height, travel };
}

// A scrolling column with its own thin thumb in place of the system's
// scroll bar, which the page's dark panels would not match.
export const ScrollColumn = forwardRef<HTMLDivElement, { height: number; label: string; children: ReactNode }>(
  function ScrollColumn(props, ref) {
    const scroller = useRef<HTMLDivElement>(null);
    const [geometry, setGeometry] = useState<ReturnType<typeof thumbGeometry>>(null);
    const [dragging, setDragging] = useState(false);
    const pointer = usePointerDrag();
    useImperativeHandle(ref, () => scroller.current!, []);

    const update = useCallback(() => {
      const el = scroller.current;
      if (el) setGeometry(thumbGeometry(el.clientHeight, el.scrollHeight, el.scrollTop));
    }, []);

    useEffect(() => {
      const el = scroller.current;
      if (el === null) return;
      update();
      const observer = new ResizeObserver(update);
      observer.observe(el);
      for (const child of Array.from(el.children)) observer.observe(child);
      const mutations = new MutationObserver(update);
      mutations.observe(el, { childList: true, subtree: true });
      return () => {
        observer.disconnect();
        mutations.disconnect();
      };
    }, [update]);

    const onThumbDown = (e: React.PointerEvent<HTMLDivElement>) => {
      const el = scroller.current;
      if (e.button !== 0 || el === null || geometry === null) return;
      e.stopPropagation();
      const startY = e.clientY;
      const startScroll = el.scrollTop;
      const scale = currentStage.scale;
      const ratio = (el.scrollHeight - el.clientHeight) / Math.max(1, geometry.travel);
      const started = pointer.start(e, {
        onMove: (move) => {
          el.scrollTop = startScroll + ((move.clientY - startY) / scale) * ratio;
        },
        onEnd: () => setDragging(false),
      });
      if (started) setDragging(true);
    };

    return (
      <div className="scroll-column" style={{ height: props.height }}>
        <div ref={scroller} className="scroll-column-content" role="listbox" aria-label={props.label} onScroll={update}>
          {props.children}
        </div>
        {geometry && (
          <div
            className={`scroll-thumb ${dragging ? "is-dragging" : ""}`}
            style={{ top: geometry.top, height: geometry.height }}
            onPointerDown={onThumbDown}
          />
        )}
      </div>
    );
  },
);
