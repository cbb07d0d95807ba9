import { useEffect, useRef } from "react";
import { controlAttributes } from "../bridge/controlParameterIndex";
import { useParam } from "../bridge/parameterHandles";
import { useControlRequest } from "../controls/menu/controlRequests";
import { clearHoverReadoutIf, hoverFor, setHoverReadout } from "../controls/hoverReadout";
import { textPx } from "../stage/design";
import { ArrowText } from "../app/ArrowText";

// A two-state parameter as a pair of stacked words; the lit one is the
// active state, and clicking the other switches in one gesture. From the
// keyboard it is one stop of Tab, and the arrows pick the state.
export function PathSelector(props: {
  id: string;
  options: [string, string];
  disabled?: boolean;
  disabledHint?: string;
  style?: React.CSSProperties;
}) {
  const p = useParam(props.id);
  const active = p.normalised() >= 0.5 ? 1 : 0;
  const readout = hoverFor(props.id);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  useEffect(() => () => clearHoverReadoutIf(readout.label), [readout.label]);
  useControlRequest(props.id, "reset", () => p.resetToDefault());

  const choose = (option: 0 | 1) => {
    if (props.disabled || option === active) return;
    p.changeOnce(option);
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const option = ({ ArrowUp: 0, ArrowLeft: 0, Home: 0, ArrowDown: 1, ArrowRight: 1, End: 1 } as const)[
      e.key as "ArrowUp"
    ];
    if (option === undefined) return;
    e.preventDefault();
    choose(option);
    buttons.current[option]?.focus();
  };

  return (
    <div
      className={`path-selector ${props.disabled ? "is-disabled" : ""}`}
      style={props.style}
      role="radiogroup"
      aria-label={readout.label}
      {...controlAttributes(props.id)}
      onKeyDown={onKeyDown}
      onPointerEnter={() =>
        setHoverReadout(props.disabled ? { label: readout.label, description: props.disabledHint ?? "" } : readout)
      }
      onPointerLeave={() => setHoverReadout(null)}
    >
      {props.options.map((text, i) => (
        <button
          key={text}
          ref={(el) => void (buttons.current[i] = el)}
          role="radio"
          aria-checked={active === i}
          tabIndex={active === i ? 0 : -1}
          className={`path-option ${active === i ? "is-active" : ""}`}
          style={{ fontSize: textPx(10) }}
          aria-label={text}
          onClick={() => choose(i as 0 | 1)}
        >
          <ArrowText text={text} />
        </button>
      ))}
    </div>
  );
}
