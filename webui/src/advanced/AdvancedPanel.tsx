import { useState } from "react";
import emblemSvg from "../assets/emblem.svg?raw";
import { Knob } from "../controls/Knob";
import { setHoverReadout } from "../controls/hoverReadout";
import { PenOnSquareIcon } from "../controls/icons";
import { textPx } from "../stage/design";
import { EngineSwitches } from "./EngineSwitches";
import { PathSelector } from "./PathSelector";
import { SignalFlowPopup } from "./SignalFlowPopup";
import "./advanced.css";

const TITLES: readonly [string, number][] = [
  ["Filter & EQ", 247.5],
  ["Reverb Controls", 500],
  ["Character Controls", 751.4],
];

// The second card: filters and EQ, the finer reverb controls, the dream
// stage's hiss, drift and wow rate, the filter and dream paths, the
// character order, and the high-quality and true-peak switches.
export function AdvancedPanel() {
  const [signalFlowOpen, setSignalFlowOpen] = useState(false);
  const [emblemLit, setEmblemLit] = useState(false);

  return (
    <div className="advanced-panel">
      <div className="card advanced-card" />
      {TITLES.map(([title, x]) => (
        <div key={title} className="advanced-title" style={{ left: x - 100 }}>
          {title}
        </div>
      ))}
      {[374.5, 624.8].map((x) => (
        <div key={x} className="advanced-divider" style={{ left: x }} />
      ))}

      {/* column by column, each row by row: the reading order of Tab */}
      <Knob id="hpf_freq" size="advanced" x={188.4} y={586.7} />
      <Knob id="lpf_freq" size="advanced" x={308.6} y={586.7} reverse />
      <PathSelector
        id="filter_path"
        options={["FILTER → EFFECTS", "EFFECTS → FILTER"]}
        style={{ left: 151.5, top: 708 - 13, height: 26 }}
      />
      <Knob id="tilt_eq" size="advanced" x={308.6} y={678.6} bipolar />

      <Knob id="diffusion" size="advanced" x={437.5} y={586.7} />
      <Knob id="ducking_amount" size="advanced" x={562.3} y={586.7} />
      <button
        className={`advanced-emblem ${emblemLit ? "is-lit" : ""}`}
        style={{ left: 500 - 52.8 / 2, top: 629.6 - 40.7 / 2, width: 52.8, height: 40.7 }}
        aria-label="VELMORA emblem"
        aria-pressed={emblemLit}
        onClick={() => setEmblemLit((lit) => !lit)}
        dangerouslySetInnerHTML={{ __html: emblemSvg }}
      />
      <Knob id="damping" size="advanced" x={437.5} y={678.6} />
      <Knob id="mod_rate" size="advanced" x={562.3} y={678.6} />
      <EngineSwitches />

      <Knob id="hiss" size="advanced" x={691.5} y={586.7} />
      <Knob id="wow_rnd" size="advanced" x={811.5} y={586.7} />
      <button
        className="signal-flow-button"
        style={{ left: 651.5, top: 653, fontSize: textPx(10) }}
        onClick={() => setSignalFlowOpen(true)}
        onPointerEnter={() => setHoverReadout({ label: "SIGNAL FLOW", description: "REORDER THE CHARACTER STAGES" })}
        onPointerLeave={() => setHoverReadout(null)}
      >
        SIGNAL FLOW
        <PenOnSquareIcon size={10} />
      </button>
      {/* What six factory presets change, shown so it can be seen and undone. */}
      <PathSelector
        id="dream_path"
        options={["DREAM → MIX", "MIX → DREAM"]}
        style={{ left: 651.5, top: 708 - 13, height: 26 }}
      />
      <Knob id="wow_rate" size="advanced" x={811.5} y={678.6} />

      {signalFlowOpen && <SignalFlowPopup onClose={() => setSignalFlowOpen(false)} />}
    </div>
  );
}
