import { useEffect, useRef } from "react";
import { controlAttributes } from "../bridge/controlParameterIndex";
import { useParam } from "../bridge/parameterHandles";
import { requestControl, useControlRequest } from "../controls/menu/controlRequests";
import { hoverFor, setHoverReadout } from "../controls/hoverReadout";
import { KnobValueInput } from "../controls/KnobValueInput";
import { LinearSlider } from "../controls/LinearSlider";
import type { Coupling } from "../couplings/useCoupling";
import { formatValue } from "../params/formatters";
import { PARSERS } from "../params/parsers";
import { readoutPx, textPx } from "../stage/design";
import { usePixelAlign } from "../stage/usePixelAlign";
import { approachFill, gainForSliderPosition, levelToFill, sliderPositionForGain } from "./meterLaw";
import { latestMeters, onNewMeters, type Meters } from "./metersFeed";
import "./levels.css";

const BAR_TOP = 155;
const BAR_HEIGHT = 150.3;

interface Side {
  id: "input_gain" | "output_gain";
  label: string;
  bars: [number, number];
  labelCentre: number;
  levels: (m: Meters) => [number, number];
}

const SIDES: readonly Side[] = [
  {
    id: "input_gain",
    label: "INPUT",
    bars: [108.7, 116.3],
    labelCentre: 112.5,
    levels: (m) => [m.inL ?? m.inRms, m.inR ?? m.inRms],
  },
  {
    id: "output_gain",
    label: "OUTPUT",
    bars: [884.2, 891.8],
    labelCentre: 888,
    levels: (m) => [m.outL ?? m.outRms, m.outR ?? m.outRms],
  },
];

// The four bars are driven by one animation loop that writes their heights
// directly, not by re-rendering, at 30 frames a second: the plug-in's web
// view repaints in software, where every frame of a moving bar costs about
// as much as the rest of the page's work together. The loop stops once every
// bar has reached its level and starts again with the next frame of the
// feed: a quiet page does no work at all.
const METER_FRAME_MS = 1000 / 30;

function useMeterAnimation(fills: React.RefObject<(HTMLDivElement | null)[]>) {
  useEffect(() => {
    const shown = [0, 0, 0, 0];
    const written = ["", "", "", ""];
    let frame = 0;
    let running = false;
    let last: number | null = null;
    const tick = (now: number) => {
      if (last !== null && now - last < METER_FRAME_MS - 1) {
        frame = window.requestAnimationFrame(tick);
        return;
      }
      const frames = last === null ? 1 : Math.min(3, (now - last) / (1000 / 60));
      last = now;
      const m = latestMeters();
      const targets = SIDES.flatMap((s) => s.levels(m)).map(levelToFill);
      let moving = false;
      targets.forEach((target, i) => {
        // Closer than the smallest visible step is there.
        const next = approachFill(shown[i], target, frames);
        shown[i] = Math.abs(next - target) < 0.0005 ? target : next;
        moving ||= shown[i] !== target;
        // A bar is only touched when it moves by a visible amount: every
        // write repaints it.
        const clip = `inset(${((1 - shown[i]) * 100).toFixed(1)}% 0 0 0)`;
        const el = fills.current?.[i];
        if (el && clip !== written[i]) {
          el.style.clipPath = clip;
          written[i] = clip;
        }
      });
      running = moving;
      if (running) frame = window.requestAnimationFrame(tick);
      else last = null;
    };
    const wake = () => {
      if (running) return;
      running = true;
      frame = window.requestAnimationFrame(tick);
    };
    wake();
    const stopListening = onNewMeters(wake);
    return () => {
      stopListening();
      window.cancelAnimationFrame(frame);
    };
  }, [fills]);
}

// The gain slider over one pair of bars, its label and its typed readout.
export function GainControl(props: { id: "input_gain" | "output_gain"; autoGain: Coupling }) {
  const { autoGain } = props;
  const side = SIDES.find((s) => s.id === props.id)!;
  const gain = useParam(side.id);
  const p = gain.normalised();
  const position = sliderPositionForGain(p);
  const hover = hoverFor(side.id);
  const centre = (side.bars[0] + side.bars[1] + 4) / 2;
  const text = formatValue(side.id, gain.scaled());

  const reset = () => autoGain.changeOnce(side.id, () => gain.resetToDefault());
  useControlRequest(side.id, "reset", reset);
  const valueAt = (s: number) => Math.round(gainForSliderPosition(s) * 1000) / 1000;

  return (
    <>
      <LinearSlider
        className="gain-slider"
        style={{ left: centre - 13, top: BAR_TOP, width: 26, height: BAR_HEIGHT }}
        orientation="vertical"
        value={position}
        ariaLabel={side.label}
        valueText={text}
        attributes={controlAttributes(side.id)}
        onChange={(s, source) => {
          const value = valueAt(s);
          if (source !== "drag") return autoGain.changeOnce(side.id, () => gain.changeOnce(value));
          gain.setNormalised(value);
          autoGain.moved(side.id, value);
        }}
        onDragStart={() => {
          setHoverReadout(hover);
          gain.dragStart();
          autoGain.dragStarted(side.id);
        }}
        onDragEnd={() => {
          gain.dragEnd();
          autoGain.dragEnded(side.id);
        }}
        onReset={reset}
        onEdit={() => requestControl(side.id, "edit")}
        onDoubleClick={reset}
      >
        <div
          className="gain-thumb"
          style={{ bottom: `calc(${position * 100}% - 1.25px)` }}
          onPointerEnter={() => setHoverReadout(hover)}
          onPointerLeave={() => setHoverReadout(null)}
        />
      </LinearSlider>
      <div
        className="meter-caption"
        style={{ left: side.labelCentre - 60, top: 315, width: 120 }}
        onDoubleClick={reset}
        onPointerEnter={() => setHoverReadout(hover)}
        onPointerLeave={() => setHoverReadout(null)}
        {...controlAttributes(side.id)}
      >
        <div style={{ fontSize: textPx(11) }}>{side.label}</div>
        <KnobValueInput
          id={side.id}
          className="meter-gain"
          style={{ fontSize: readoutPx(10) }}
          formatted={text}
          parse={PARSERS[side.id]}
          onCommit={(v) => autoGain.changeOnce(side.id, () => gain.setScaled(v))}
        />
      </div>
    </>
  );
}

// The four level bars; the gain controls over them are placed in the page's
// reading order by the app.
export function LevelMeters() {
  const fills = useRef<(HTMLDivElement | null)[]>([]);
  const bars = useRef<(HTMLDivElement | null)[]>([]);
  useMeterAnimation(fills);
  usePixelAlign(bars);
  return (
    <div className="level-meters">
      {SIDES.flatMap((side, s) =>
        side.bars.map((x, b) => (
          <div
            key={`${side.id}${b}`}
            ref={(el) => void (bars.current[2 * s + b] = el)}
            className="meter-bar"
            style={{ left: x, top: BAR_TOP, height: BAR_HEIGHT }}
          >
            <div className="meter-fill" ref={(el) => void (fills.current[2 * s + b] = el)} />
          </div>
        )),
      )}
    </div>
  );
}
