import { useEffect, useState } from "react";
import { controlAttributes } from "../bridge/controlParameterIndex";
import { useParam } from "../bridge/parameterHandles";
import { formatValue } from "../params/formatters";
import { DISPLAY_LABELS } from "../params/paramTables";
import { PARSERS } from "../params/parsers";
import { readoutPx, textPx } from "../stage/design";
import { requestControl, useControlRequest } from "./menu/controlRequests";
import { clearHoverReadoutIf, hoverFor, setHoverReadout } from "./hoverReadout";
import { KnobValueInput } from "./KnobValueInput";
import { RotaryKnob } from "./RotaryKnob";

export type KnobSize = "hero" | "small" | "advanced";

export const KNOB_SIZES: Readonly<Record<KnobSize, { knob: number; column: number }>> = {
  hero: { knob: 117, column: 140 },
  small: { knob: 57, column: 90 },
  advanced: { knob: 41, column: 78 },
};

export interface KnobProps {
  id: string;
  size: KnobSize;
  labelPx?: number;
  label?: string;
  format?: (scaled: number) => string;
  // Called after each step of a drag with the dragged value.
  onAfterChange?: (normalised: number) => void;
  // Wraps a change made in one step (a reset, a typed value, a wheel notch, a key).
  applyOnce?: (apply: () => void) => void;
  onAfterDragStart?: () => void;
  onAfterDragEnd?: () => void;
  bipolar?: boolean;
  reverse?: boolean;
  // Centre of the knob in the parent's units.
  x: number;
  y: number;
}

// A knob bound to one parameter, with its label above and its readout below.
export function Knob(props: KnobProps) {
  const p = useParam(props.id);
  const [liveValue, setLiveValue] = useState<number | null>(null);
  const { knob, column } = KNOB_SIZES[props.size];
  const label = (props.label ?? DISPLAY_LABELS[props.id] ?? props.id).toUpperCase();
  const labelPx = props.labelPx ?? 11;
  const format = props.format ?? ((v: number) => formatValue(props.id, v));
  const scaled = p.scaled();
  const readout = hoverFor(props.id, props.label);
  const once = props.applyOnce ?? ((apply: () => void) => apply());
  const reset = () => once(() => p.resetToDefault());
  useEffect(() => () => clearHoverReadoutIf(readout.label), [readout.label]);
  useControlRequest(props.id, "reset", reset);

  return (
    <div
      className="knob"
      style={{ left: props.x - column / 2, top: props.y - knob / 2, width: column }}
      {...controlAttributes(props.id)}
      onPointerEnter={() => setHoverReadout(readout)}
      onPointerLeave={() => setHoverReadout(null)}
      onDoubleClick={reset}
    >
      <div className="knob-label" style={{ fontSize: textPx(labelPx), bottom: "calc(100% + 4px)" }}>
        {label}
      </div>
      <div className="knob-dial" style={{ width: knob, height: knob }}>
        <RotaryKnob
          value={liveValue ?? p.normalised()}
          size={knob}
          bipolar={props.bipolar}
          reverse={props.reverse}
          ariaLabel={label}
          valueText={format(scaled)}
          onChange={(v, source) => {
            if (source !== "drag") return once(() => p.changeOnce(v));
            p.setNormalised(v);
            props.onAfterChange?.(v);
          }}
          onDragStart={() => {
            setHoverReadout(readout);
            p.dragStart();
            props.onAfterDragStart?.();
          }}
          onDragEnd={() => {
            p.dragEnd();
            props.onAfterDragEnd?.();
          }}
          onLiveValue={setLiveValue}
          onReset={reset}
          onEdit={PARSERS[props.id] ? () => requestControl(props.id, "edit") : undefined}
        />
      </div>
      <KnobValueInput
        id={props.id}
        className="knob-readout"
        style={{ fontSize: readoutPx(labelPx) }}
        formatted={format(scaled)}
        parse={PARSERS[props.id]}
        onCommit={(v) => once(() => p.setScaled(v))}
      />
    </div>
  );
}
