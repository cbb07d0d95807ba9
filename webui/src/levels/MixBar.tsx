import { controlAttributes } from "../bridge/controlParameterIndex";
import { useParam } from "../bridge/parameterHandles";
import { requestControl, useControlRequest } from "../controls/menu/controlRequests";
import { hoverFor, setHoverReadout } from "../controls/hoverReadout";
import { KnobValueInput } from "../controls/KnobValueInput";
import { LinearSlider } from "../controls/LinearSlider";
import { formatValue } from "../params/formatters";
import { PARSERS } from "../params/parsers";
import { readoutPx, textPx } from "../stage/design";
import "./levels.css";

const LABEL_W = 40;
const GAP = 14;
const TRACK_W = 145.5;
const READOUT_W = 46;
const HEIGHT = 22;
const TOTAL_W = LABEL_W + GAP + TRACK_W + GAP + READOUT_W;

// The dry/wet balance: a horizontal slider whose fill shows the full
// gradient, so a colour always means the same place on the track.
export function MixBar() {
  const mix = useParam("mix");
  const value = mix.normalised();
  const readout = hoverFor("mix");
  const text = formatValue("mix", mix.scaled());
  const reset = () => mix.resetToDefault();
  useControlRequest("mix", "reset", reset);

  return (
    <div
      className="mix-bar"
      style={{ left: 500 - TOTAL_W / 2, top: 415.75 - HEIGHT / 2, width: TOTAL_W, height: HEIGHT }}
      onPointerEnter={() => setHoverReadout(readout)}
      onPointerLeave={() => setHoverReadout(null)}
      {...controlAttributes("mix")}
    >
      <div className="mix-label" style={{ width: LABEL_W, fontSize: textPx(11) }}>
        MIX
      </div>
      <LinearSlider
        className="mix-track-hit"
        style={{ width: TRACK_W, marginLeft: GAP, marginRight: GAP }}
        orientation="horizontal"
        value={value}
        ariaLabel="MIX"
        valueText={text}
        onChange={(v, source) => {
          const stepped = Math.round(v * 1000) / 1000;
          if (source === "drag") mix.setNormalised(stepped);
          else mix.changeOnce(stepped);
        }}
        onDragStart={() => mix.dragStart()}
        onDragEnd={() => mix.dragEnd()}
        onReset={reset}
        onEdit={() => requestControl("mix", "edit")}
        onDoubleClick={reset}
      >
        <div className="mix-track">
          <div className="mix-fill" style={{ clipPath: `inset(0 ${(1 - value) * 100}% 0 0)` }} />
        </div>
        <div className="mix-thumb" style={{ left: `${value * 100}%` }} />
      </LinearSlider>
      <KnobValueInput
        id="mix"
        className="mix-readout"
        style={{ width: READOUT_W, fontSize: readoutPx(11) }}
        formatted={text}
        parse={PARSERS.mix}
        onCommit={(v) => mix.setScaled(v)}
      />
    </div>
  );
}
