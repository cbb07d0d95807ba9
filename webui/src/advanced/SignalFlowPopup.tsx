import { useEffect, useRef, useState } from "react";
import { parameterIndexAttribute } from "../bridge/controlParameterIndex";
import { useParam } from "../bridge/parameterHandles";
import { clearHoverReadoutIf, setHoverReadout } from "../controls/hoverReadout";
import { setPageCursor } from "../controls/gestures/pageCursor";
import { usePointerDrag } from "../controls/gestures/pointerDrag";
import { useEscapeFirst } from "../controls/useEscapeFirst";
import { orderIndexOf, STAGE_NAMES, type Stage } from "../rack/characterOrder";
import { currentStage } from "../stage/StageScale";
import { Arrow } from "../app/ArrowText";
import {
  DRAG_START_PX,
  SLOT_CENTRES,
  chainFromParameter,
  clampWordX,
  moveWord,
  positionForWord,
} from "./signalFlow";

const CENTRE = { x: 751.7, y: 647.5 };
const PANEL = { width: 216.5, height: 174 };
const SETTLE_MS = 260;
const PENDING_MS = 1500;

interface Drag {
  stage: Stage;
  x: number;
  chain: Stage[];
}

const sameChain = (a: readonly Stage[], b: readonly Stage[]) => a.every((s, i) => s === b[i]);

// The character chain's order as three words to drag into place.
export function SignalFlowPopup(props: { onClose: () => void }) {
  const order = useParam("char_order");
  const fromParameter = chainFromParameter(order.normalised());
  const [pending, setPending] = useState<Stage[] | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [settling, setSettling] = useState<{ stage: Stage; chain: Stage[] } | null>(null);
  const pendingTimer = useRef<number | undefined>(undefined);
  const settleTimer = useRef<number | undefined>(undefined);
  const commitNow = useRef<(() => void) | null>(null);
  // Declared before the effect below: closing ends a drag, then commits.
  const pointer = usePointerDrag();
  const latest = useRef(props);
  latest.current = props;

  const displayed = pending ?? fromParameter;
  const shown = drag?.chain ?? settling?.chain ?? displayed;

  useEffect(() => {
    if (pending !== null && sameChain(pending, fromParameter)) setPending(null);
  }, [pending, fromParameter]);

  useEscapeFirst(() => latest.current.onClose());
  useEffect(() => () => clearHoverReadoutIf("SIGNAL FLOW"), []);

  // Closing while a word settles keeps the user's order.
  useEffect(
    () => () => {
      window.clearTimeout(settleTimer.current);
      window.clearTimeout(pendingTimer.current);
      commitNow.current?.();
    },
    [],
  );

  const commit = (chain: Stage[]) => {
    commitNow.current = null;
    setSettling(null);
    if (sameChain(chain, displayed)) return;
    setPending(chain);
    window.clearTimeout(pendingTimer.current);
    pendingTimer.current = window.setTimeout(() => setPending(null), PENDING_MS);
    const index = orderIndexOf(chain);
    if (index === Math.round(5 * order.normalised())) return;
    order.dragStart();
    order.setNormalised(index / 5);
    order.dragEnd();
  };

  const onWordDown = (stage: Stage) => (e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || settling !== null) return;
    e.stopPropagation();
    const startX = e.clientX;
    const scale = currentStage.scale;
    const startSlot = displayed.indexOf(stage);
    let chain = [...displayed];
    let started = false;

    pointer.start(e, {
      onMove: (move) => {
        if (!started && Math.abs(move.clientX - startX) < DRAG_START_PX) return;
        if (!started) setPageCursor("grabbing");
        started = true;
        const x = clampWordX(SLOT_CENTRES[startSlot] + (move.clientX - startX) / scale);
        const position = positionForWord(x, chain.indexOf(stage));
        if (position !== chain.indexOf(stage)) chain = moveWord(chain, stage, position);
        setDrag({ stage, x, chain });
      },
      onEnd: () => {
        setPageCursor(null);
        setDrag(null);
        if (!started) return;
        const settled = chain;
        setSettling({ stage, chain: settled });
        commitNow.current = () => commit(settled);
        settleTimer.current = window.setTimeout(() => commitNow.current?.(), SETTLE_MS);
      },
    });
  };

  const hover = () =>
    setHoverReadout({ label: "SIGNAL FLOW", description: shown.map((s) => STAGE_NAMES[s]).join(" → ") });

  const left = CENTRE.x - PANEL.width / 2;
  const top = CENTRE.y - PANEL.height / 2;

  return (
    <>
      <div className="signal-flow-backdrop" onClick={() => props.onClose()} />
      <div
        className="signal-flow-panel"
        role="dialog"
        aria-label="Signal flow"
        style={{ left, top, width: PANEL.width, height: PANEL.height }}
      >
        <div className="signal-flow-title" style={{ top: 600 - top }}>
          DRAG TO REORDER
          <br />
          CHARACTER CONTROLS
        </div>
        {SLOT_CENTRES.map((x, i) => (
          <div key={`n${i}`} className="signal-flow-number" style={{ left: x - left, top: 659.5 - top }}>
            {i + 1}
          </div>
        ))}
        {[0, 1].map((i) => (
          <div
            key={`a${i}`}
            className="signal-flow-arrow"
            style={{ left: (SLOT_CENTRES[i] + SLOT_CENTRES[i + 1]) / 2 - left, top: 676 - top }}
          >
            <Arrow />
          </div>
        ))}
        {([0, 1, 2] as Stage[]).map((stage) => {
          const slot = shown.indexOf(stage);
          const dragged = drag?.stage === stage;
          const x = dragged ? drag.x : SLOT_CENTRES[slot];
          const gliding = settling?.stage === stage ? "is-settling" : dragged ? "is-dragged" : "";
          return (
            <div
              key={stage}
              className={`signal-flow-word ${gliding}`}
              role="button"
              aria-label={`${STAGE_NAMES[stage]} — slot ${slot + 1} of 3, drag to reorder`}
              data-stage={STAGE_NAMES[stage]}
              data-slot={slot}
              style={{ left: x - left, top: 676 - top }}
              {...parameterIndexAttribute("char_order")}
              onPointerDown={onWordDown(stage)}
              onPointerEnter={hover}
              onPointerLeave={() => setHoverReadout(null)}
            >
              {STAGE_NAMES[stage]}
            </div>
          );
        })}
      </div>
    </>
  );
}
