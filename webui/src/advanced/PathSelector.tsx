import { parameterIndexAttribute } from "../bridge/controlParameterIndex";
import { useParam } from "../bridge/parameterHandles";
import { useEffect } from "react";
import { clearHoverReadoutIf, hoverFor, setHoverReadout } from "../controls/hoverReadout";
import { textPx } from "../stage/design";

// A two-state parameter as a pair of stacked words; the lit one is the
// active state, and clicking the other switches in one gesture.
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
  useEffect(() => () => clearHoverReadoutIf(readout.label), [readout.label]);

  const choose = (option: 0 | 1) => {
    if (props.disabled || option === active) return;
    p.dragStart();
    p.setNormalised(option);
    p.dragEnd();
  };

  return (
    <div
      className={`path-selector ${props.disabled ? "is-disabled" : ""}`}
      style={props.style}
      role="radiogroup"
      aria-label={readout.label}
      {...parameterIndexAttribute(props.id)}
      onPointerEnter={() =>
        setHoverReadout(props.disabled ? { label: readout.label, description: props.disabledHint ?? "" } : readout)
      }
      onPointerLeave={() => setHoverReadout(null)}
    >
      {props.options.map((text, i) => (
        <button
          key={text}
          role="radio"
          aria-checked={active === i}
          className={`path-option ${active === i ? "is-active" : ""}`}
          style={{ fontSize: textPx(10) }}
          onClick={() => choose(i as 0 | 1)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}
