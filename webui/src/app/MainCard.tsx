import type { ReactNode } from "react";
import { setHoverReadout } from "../controls/hoverReadout";
import type { Coupling } from "../couplings/useCoupling";
import { MixBar } from "../levels/MixBar";
import { SectionRack } from "../rack/SectionRack";
import { textPx } from "../stage/design";

// The card and what is on it, in reading order: what lies left of the
// sections (`before`, the input gain), the sections, what lies right of them
// (`after`, the output gain), then the mix bar and AUTO GAIN below.
export function MainCard(props: { autoGain: Coupling; before?: ReactNode; after?: ReactNode }) {
  const { autoGain } = props;
  return (
    <>
      <div className="card main-card" />
      {props.before}
      <SectionRack />
      {props.after}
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
