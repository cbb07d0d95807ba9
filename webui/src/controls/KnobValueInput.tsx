import { useEffect, useRef, useState } from "react";
import { useControlRequest } from "./menu/controlRequests";

export interface KnobValueInputProps {
  // The parameter whose edit requests (Enter, the menu) open the field.
  id?: string;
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

  // A field opened from the keyboard gives the keyboard back to the control
  // that opened it, so Tab and the arrows go on from there.
  const returnFocusTo = useRef<HTMLElement | null>(null);

  useEffect(() => {
    if (!editing) return;
    field.current?.focus();
    field.current?.select();
  }, [editing]);

  const begin = () => {
    if (!editable) return;
    const focused = document.activeElement;
    returnFocusTo.current = focused instanceof HTMLElement && focused !== document.body ? focused : null;
    const initial = props.editText ?? (/\d/.test(props.formatted) ? props.formatted : "");
    startText.current = initial;
    open.current = true;
    setText(initial);
    setEditing(true);
  };

  useControlRequest(editable ? props.id : undefined, "edit", begin);

  // Set while a field is open: the blur that follows Enter (the focus going
  // back) must not commit a second time.
  const open = useRef(false);

  const finish = (commit: boolean, byKey = false) => {
    if (!editing || !open.current) return;
    open.current = false;
    setEditing(false);
    if (byKey && returnFocusTo.current?.isConnected) returnFocusTo.current.focus();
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
          if (e.key === "Enter") finish(true, true);
          else if (e.key === "Escape") finish(false, true);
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
      onClick={(e) => {
        e.stopPropagation();
        begin();
      }}
      onPointerDown={stop}
      onDoubleClick={stop}
    >
      {props.formatted}
    </span>
  );
}
