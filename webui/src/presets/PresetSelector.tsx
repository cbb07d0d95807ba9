import { useLayoutEffect, useRef, useState } from "react";
import { ChevronIcon } from "../controls/icons";
import { TEXT_SCALE } from "../stage/design";
import { PresetList } from "./PresetList";
import { stepPreset } from "./presetTree";
import { usePresets } from "./usePresets";
import "./presets.css";

const NAME_WIDTH = 140;
const MIN_FIT = 0.6;

// How far a name must shrink to fit its button, never below 60 %.
export function fitFactor(naturalWidth: number, innerWidth: number): number {
  if (naturalWidth <= innerWidth - 8 || naturalWidth <= 0) return 1;
  return Math.min(1, Math.max(MIN_FIT, innerWidth / naturalWidth));
}

export function PresetSelector(props: { textUnits?: number; letterSpacing?: string }) {
  const presets = usePresets();
  const textUnits = props.textUnits ?? 12;
  const letterSpacing = props.letterSpacing ?? (props.textUnits ? "0.18em" : "0.14em");
  const nameText = useRef<HTMLSpanElement>(null);
  const [fit, setFit] = useState(1);
  const [open, setOpen] = useState(false);
  const selector = useRef<HTMLDivElement>(null);
  const nameButton = useRef<HTMLButtonElement>(null);
  const name = presets.names[presets.loaded] ?? "—";

  useLayoutEffect(() => {
    const measure = () => {
      const el = nameText.current;
      if (el === null) return;
      setFit(fitFactor(el.scrollWidth, NAME_WIDTH));
    };
    measure();
    void document.fonts?.ready.then(measure);
  }, [name, textUnits]);

  if (presets.names.length === 0)
    return <div className="preset-selector-empty">no presets</div>;

  const step = (direction: 1 | -1) => {
    const next = stepPreset(presets.order, presets.loaded, direction);
    if (next !== undefined) presets.load(next);
  };

  return (
    <div ref={selector} className="preset-selector" style={{ fontSize: textUnits * TEXT_SCALE, letterSpacing }}>
      <button className="preset-chevron" aria-label="Previous preset" onClick={() => step(-1)}>
        <ChevronIcon size={14} direction="left" />
      </button>
      <button
        ref={nameButton}
        className="preset-name"
        style={{ width: NAME_WIDTH }}
        aria-haspopup="listbox"
        aria-expanded={open}
        title={name}
        onClick={() => setOpen((o) => !o)}
        onKeyDown={(e) => {
          if (e.key !== "ArrowDown" || open) return;
          e.preventDefault();
          setOpen(true);
        }}
      >
        <span ref={nameText} className="preset-name-text" style={{ transform: `scale(${fit})` }}>
          {name}
        </span>
      </button>
      <button className="preset-chevron" aria-label="Next preset" onClick={() => step(1)}>
        <ChevronIcon size={14} direction="right" />
      </button>
      {open && (
        <PresetList
          tree={presets.tree}
          names={presets.names}
          folders={presets.folders}
          loaded={presets.loaded}
          onLoad={presets.load}
          onClose={() => {
            setOpen(false);
            // From the keyboard, Tab goes on from the selector.
            if (selector.current?.contains(document.activeElement)) nameButton.current?.focus();
          }}
          inside={() => [selector.current]}
        />
      )}
    </div>
  );
}
