import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { ChevronIcon } from "../controls/icons";
import { TEXT_SCALE } from "../stage/design";
import { CompareControls } from "./CompareControls";
import { PresetActions } from "./PresetActions";
import { PresetDialog, type DialogRequest } from "./PresetDialog";
import { PresetList } from "./PresetList";
import { stepPreset } from "./presetTree";
import { usePresets } from "./usePresets";
import { headerName } from "./userPresets";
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
  const [dialog, setDialog] = useState<DialogRequest | undefined>(undefined);
  const selector = useRef<HTMLDivElement>(null);
  const nameButton = useRef<HTMLButtonElement>(null);
  const name = headerName(presets.status, presets.factoryNames);
  const message = presets.status.missing
    ? presets.status.problem
    : presets.result !== undefined && presets.result.message !== ""
      ? presets.result.message
      : "";
  const marks = useMemo(
    () =>
      new Map(
        presets.user.presets.flatMap((p, i) =>
          p.notes === "" ? [] : [[presets.factoryCount + i, p.notes] as [number, string]],
        ),
      ),
    [presets.user, presets.factoryCount],
  );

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
        // No tooltip while the list is open: it would cover the list's first entries.
        title={open ? undefined : presets.status.missing ? `${name}: ${presets.status.problem}` : name}
        onClick={() => {
          // Files added, changed or removed since show up on opening.
          if (!open) presets.refresh();
          setOpen((o) => !o);
        }}
        onKeyDown={(e) => {
          if (e.key !== "ArrowDown" || open) return;
          e.preventDefault();
          presets.refresh();
          setOpen(true);
        }}
      >
        <span
          ref={nameText}
          className={`preset-name-text ${presets.status.missing ? "is-missing" : ""}`}
          style={{ transform: `scale(${fit})` }}
        >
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
          marks={marks}
          footer={
            <PresetActions
              presets={presets}
              ask={setDialog}
              onAction={() => setOpen(false)}
            />
          }
        />
      )}
      <CompareControls status={presets.status} />
      {message !== "" && (
        <div className={`preset-message ${presets.result?.ok === false ? "is-error" : ""}`} role="status">
          {message}
          <button type="button" aria-label="Dismiss" onClick={presets.clearResult}>
            ×
          </button>
        </div>
      )}
      {dialog !== undefined &&
        // Over the whole editor (the header is transformed, which would hold
        // a fixed backdrop inside it), scaled with the stage.
        createPortal(
          <PresetDialog key={dialog.title} request={dialog} onClose={() => setDialog(undefined)} />,
          document.querySelector(".stage-content") ?? document.body,
        )}
    </div>
  );
}
