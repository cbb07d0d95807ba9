import { setHoverReadout } from "../controls/hoverReadout";
import type { Coupling } from "../couplings/useCoupling";
import { MixBar } from "../levels/MixBar";
import { SectionRack } from "../rack/SectionRack";
import { textPx } from "../stage/design";

export function MainCard(props: { autoGain: Coupling }) {
  const { autoGain } = props;
  return (
    <>
      <div className="card main-card" />
      <SectionRack />
      <MixBar />
      <button
        className={`auto-gain ${autoGain.on ? "is-on" : ""}`}
        style={{ left: 912.31 - 160, top: 415.75 - 11, width: 160, height: 22, fontSize: textPx(11) }}
        aria-pressed={autoGain.on}
        onClick={autoGain.toggle}
        onPointerEnter={() =>
          setHoverReadout({ label: "AUTO GAIN", description: "AUTOMATIC INPUT / OUTPUT LEVEL MATCHING" })
        }
        onPointerLeave={() => setHoverReadout(null)}
      >
        AUTO GAIN
      </button>
    </>
  );
}
