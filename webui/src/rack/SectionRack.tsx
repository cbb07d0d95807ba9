import { useEffect, useRef, useState, type ReactNode } from "react";
import { emitToBackend, initialBool } from "../bridge/bridge";
import { isDetached, param, useParam } from "../bridge/parameterHandles";
import { setHoverReadout } from "../controls/hoverReadout";
import { ChainLinkIcon, GripIcon } from "../controls/icons";
import { Knob } from "../controls/Knob";
import { setPageCursor } from "../controls/gestures/pageCursor";
import { usePointerDrag } from "../controls/gestures/pointerDrag";
import { linked } from "../couplings/couplings";
import { useCoupling } from "../couplings/useCoupling";
import { currentStage } from "../stage/StageScale";
import { usePixelAlign } from "../stage/usePixelAlign";
import {
  DRAG_THRESHOLD_PX,
  HOME_AXES,
  SLOT_AXES,
  clampAxis,
  moveSection,
  orderFromParameters,
  rackRequestFor,
  sameOrder,
  slotForAxis,
  type Section,
} from "./rackOrder";
import "./rack.css";

const PENDING_MS = 1500;
const TITLES: Readonly<Record<Section, string>> = { reverb: "Reverb", shimmer: "Shimmer", character: "Character" };

interface Drag {
  section: Section;
  dx: number;
  order: Section[];
}

// The card's three sections in signal-path order. Dragging a section's
// title moves it; the others make room, and a drop in a new order is sent
// to the editor as shimmer path and character position.
export function SectionRack() {
  const shimmerPath = useParam("shimmer_path");
  const charPos = useParam("char_pos");
  const fromParameters = orderFromParameters(shimmerPath.normalised(), charPos.normalised());
  const [pending, setPending] = useState<Section[] | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const pendingTimer = useRef<number | undefined>(undefined);
  const pointer = usePointerDrag();
  const dividers = useRef<(HTMLDivElement | null)[]>([]);
  usePixelAlign(dividers);

  const link = useCoupling({
    ids: ["ascend", "descend"],
    initiallyOn: initialBool("ascendDescendLinked", false),
    request: "setAscendDescendLinked",
    rule: linked,
  });

  // The parameters have caught up with the drop: it is no longer pending.
  useEffect(() => {
    if (pending !== null && sameOrder(pending, fromParameters)) setPending(null);
  }, [pending, fromParameters]);

  useEffect(() => () => window.clearTimeout(pendingTimer.current), []);

  const displayed = pending ?? fromParameters;
  const shown = drag?.order ?? displayed;

  const commit = (order: Section[]) => {
    if (sameOrder(order, displayed)) return;
    setPending(order);
    window.clearTimeout(pendingTimer.current);
    pendingTimer.current = window.setTimeout(() => setPending(null), PENDING_MS);

    const { shimmerLoop, charPos: position } = rackRequestFor(order);
    const current = rackRequestFor(fromParameters);
    if (shimmerLoop === current.shimmerLoop && position === current.charPos) return;
    if (isDetached()) {
      param("shimmer_path").setNormalised(shimmerLoop ? 1 : 0);
      param("char_pos").setNormalised(position / 2);
    } else {
      emitToBackend("setRackOrder", { shimmerLoop, charPos: position });
    }
  };

  const onTitlePointerDown = (section: Section) => (e: React.PointerEvent<HTMLDivElement>) => {
    const startX = e.clientX;
    const scale = currentStage.scale;
    const startOrder = [...displayed];
    const startAxis = SLOT_AXES[startOrder.indexOf(section)];
    let started = false;
    let order = startOrder;

    pointer.start(e, {
      onMove: (move) => {
        if (!started && Math.abs(move.clientX - startX) < DRAG_THRESHOLD_PX) return;
        if (!started) setPageCursor("grabbing");
        started = true;
        const axis = clampAxis(startAxis + (move.clientX - startX) / scale);
        const slot = slotForAxis(axis, order.indexOf(section));
        if (slot !== order.indexOf(section)) order = moveSection(order, section, slot);
        setDrag({ section, dx: axis - SLOT_AXES[order.indexOf(section)], order });
      },
      onEnd: () => {
        setPageCursor(null);
        setDrag(null);
        if (started) commit(order);
      },
    });
  };

  const sectionOffset = (section: Section) => {
    const slotAxis = SLOT_AXES[shown.indexOf(section)];
    return slotAxis - HOME_AXES[section] + (drag?.section === section ? drag.dx : 0);
  };

  const content: Record<Section, ReactNode> = {
    reverb: (
      <>
        <Knob id="mod_depth" size="small" x={222.8} y={152.8} />
        <Knob id="dimension" size="small" x={329.4} y={152.8} />
        <Knob id="expanse" size="hero" x={274.7} y={289.4} />
      </>
    ),
    shimmer: (
      <>
        <Knob id="shimmer" size="hero" x={500.1} y={178.2} />
        {(["ascend", "descend"] as const).map((id) => (
          <Knob
            key={id}
            id={id}
            size="small"
            x={id === "ascend" ? 447.2 : 553.7}
            y={308.7}
            onAfterChange={(v) => link.moved(id, v)}
            onAfterDragStart={() => link.dragStarted(id)}
            onAfterDragEnd={() => link.dragEnded(id)}
            applyOnce={(apply) => link.changeOnce(id, apply)}
          />
        ))}
        <button
          className={`link-toggle ${link.on ? "is-on" : ""}`}
          style={{ left: 500 - 9, top: 311.7 - 9 }}
          aria-label="Link ascend and descend"
          aria-pressed={link.on}
          onClick={link.toggle}
          onPointerEnter={() =>
            setHoverReadout({ label: "ASCEND / DESCEND LINK", description: "LINK ASCEND AND DESCEND" })
          }
          onPointerLeave={() => setHoverReadout(null)}
        >
          <ChainLinkIcon size={15} />
        </button>
      </>
    ),
    character: (
      <>
        <Knob id="drive" size="small" x={672} y={153.9} />
        <Knob id="derez" size="small" x={778.5} y={153.9} />
        <Knob id="dream" size="hero" x={726.6} y={290.8} />
      </>
    ),
  };

  return (
    <div className="section-rack">
      {[388, 612].map((x, i) => (
        <div key={x} ref={(el) => void (dividers.current[i] = el)} className="section-divider" style={{ left: x }} />
      ))}
      {/* In the order shown, so Tab goes through them left to right. */}
      {displayed.map((section) => {
        const dragging = drag?.section === section;
        return (
          <div
            key={section}
            className={`section ${dragging ? "is-dragging" : ""} ${drag && !dragging ? "is-making-room" : ""}`}
            data-section={section}
            data-slot={shown.indexOf(section)}
            style={{ transform: `translate(${sectionOffset(section)}px, ${dragging ? -2 : 0}px)` }}
          >
            <div className="section-column" style={{ left: HOME_AXES[section] - 104 }} />
            <div
              className="section-title"
              style={{ left: HOME_AXES[section] - 100 }}
              onPointerDown={onTitlePointerDown(section)}
              onPointerEnter={() =>
                setHoverReadout({
                  label: `${section.toUpperCase()} SECTION`,
                  description: "DRAG TO REORDER THE SIGNAL PATH",
                })
              }
              onPointerLeave={() => setHoverReadout(null)}
            >
              <GripIcon />
              <span>{TITLES[section]}</span>
            </div>
            {content[section]}
          </div>
        );
      })}
    </div>
  );
}
