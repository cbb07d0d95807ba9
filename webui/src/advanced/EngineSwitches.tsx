import { useState } from "react";
import { emitToBackend, initialBool } from "../bridge/bridge";
import { setHoverReadout } from "../controls/hoverReadout";
import { textPx } from "../stage/design";

interface EngineSwitchSpec {
  field: "highQuality" | "truePeak"; // in the initialisation data
  request: "setHighQuality" | "setTruePeak";
  text: string;
  description: string;
  x: number; // centre, under the reverb column's lower knobs
}

const SWITCHES: readonly EngineSwitchSpec[] = [
  {
    field: "highQuality",
    request: "setHighQuality",
    text: "HIGH QUALITY",
    description: "OVERSAMPLED DRIVE, DREAM AND DEREZ",
    x: 437.5,
  },
  {
    field: "truePeak",
    request: "setTruePeak",
    text: "TRUE PEAK",
    description: "OUTPUT CEILING ON TRUE PEAKS: 0 DBTP",
    x: 562.3,
  },
];

// What the page last set, so that the panel shows it again when it reopens
// (the initialisation data stay as they were when the editor opened).
const chosen = new Map<EngineSwitchSpec["field"], boolean>();

function EngineSwitch(props: { spec: EngineSwitchSpec }) {
  const { spec } = props;
  const [on, setOn] = useState(() => chosen.get(spec.field) ?? initialBool(spec.field, false));
  const toggle = () => {
    const next = !on;
    chosen.set(spec.field, next);
    setOn(next);
    emitToBackend(spec.request, next);
  };
  return (
    <button
      className={`engine-switch ${on ? "is-on" : ""}`}
      style={{ left: spec.x - 60, top: 736 - 9, width: 120, height: 18, fontSize: textPx(10) }}
      aria-pressed={on}
      onClick={toggle}
      onPointerEnter={() => setHoverReadout({ label: spec.text, description: spec.description })}
      onPointerLeave={() => setHoverReadout(null)}
    >
      {spec.text}
    </button>
  );
}

// The engine's two switches that the state keeps but the host does not
// automate: on and off, lit when on, as AUTO GAIN is.
export function EngineSwitches() {
  return (
    <>
      {SWITCHES.map((spec) => (
        <EngineSwitch key={spec.field} spec={spec} />
      ))}
    </>
  );
}
