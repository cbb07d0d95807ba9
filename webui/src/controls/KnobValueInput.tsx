import { useEffect, useRef, useState } from "react";

export interface KnobValueInputProps {
  formatted: string;
  editText?: string;
  parse?: (text: string) => number | undefined;
  onCommit: (value: number) => void;
  disabled?: boolean;
  className?: string;
  style?: React.CSSProperties;
}

// A readout that turns into a text field on click. A typed value is applied
// only when it was changed and reads as a number; anything else is dropped
// and the readout comes back.
export function KnobValueInput(props: KnobValueInputProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const startText = useRef("");
  const field = useRef<HTMLInputElement>(null);
  const editable = props.parse !== undefined && !props.disabled;

  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);

  const begin = (e: React.MouseEvent) => {
    e.stopPropagation();
    if (!editable) return;
    const initial = props.editText ?? (/\d/.test(props.formatted) ? props.formatted : "");
    startText.current = initial;
    setText(initial);
    setEditing(true);
  };

  const finish = (commit: boolean) => {
    if (!editing) return;
    setEditing(false);
    if (!commit || text === startText.current || props.parse === undefined) return;
    const value = props.parse(text);
    if (value !== undefined && Number.isFinite(value)) props.onCommit(value);
  };

  const stop = (e: React.SyntheticEvent) => e.stopPropagation();

  if (editing)
    return (
      <input
        ref={field}
        className={`knob-value-field ${props.className ?? ""}`}
        style={props.style}
        type="text"
        size={9}
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter") finish(true);
          else if (e.key === "Escape") finish(false);
        }}
        onKeyUp={stop}
        onBlur={() => finish(true)}
        onPointerDown={stop}
        onDoubleClick={stop}
      />
    );

  return (
    <span
      className={`knob-value ${editable ? "knob-value-editable" : ""} ${props.className ?? ""}`}
      style={props.style}
      onClick={begin}
      onPointerDown={stop}
      onDoubleClick={stop}
    >
      {props.formatted}
    </span>
  );
}
