import { useEffect, useRef, useState } from "react";
import { takeKeyboardHold } from "../bridge/keyboard";
import { useEscapeFirst } from "../controls/useEscapeFirst";

// What a dialog asks: a name (and for Save As, a folder), or a yes or no.
export type DialogRequest =
  | { kind: "name"; title: string; action: string; name: string; folder?: string; onDone: (name: string, folder: string) => void }
  | { kind: "confirm"; title: string; text: string; action: string; onDone: () => void };

// A small modal over the editor, in the browser's look. The page keeps the
// keyboard while it is open; Escape or Cancel closes it without doing anything.
export function PresetDialog(props: { request: DialogRequest; onClose: () => void }) {
  const { request } = props;
  const [name, setName] = useState(request.kind === "name" ? request.name : "");
  const [folder, setFolder] = useState(request.kind === "name" ? (request.folder ?? "") : "");
  const first = useRef<HTMLInputElement & HTMLButtonElement>(null);

  useEffect(() => takeKeyboardHold(), []);
  useEffect(() => {
    first.current?.focus();
    if (first.current instanceof HTMLInputElement) first.current.select();
  }, []);
  useEscapeFirst(() => props.onClose());

  const done = () => {
    props.onClose();
    if (request.kind === "name") request.onDone(name, folder);
    else request.onDone();
  };

  return (
    <div className="preset-dialog-backdrop" onPointerDown={(e) => e.stopPropagation()}>
      <form
        className="preset-dialog"
        role="dialog"
        aria-label={request.title}
        onSubmit={(e) => {
          e.preventDefault();
          done();
        }}
      >
        <div className="preset-dialog-title">{request.title}</div>
        {request.kind === "confirm" ? (
          <p className="preset-dialog-text">{request.text}</p>
        ) : (
          <>
            <label className="preset-dialog-field">
              <span>Name</span>
              <input ref={first} type="text" value={name} maxLength={200} onChange={(e) => setName(e.target.value)} />
            </label>
            {request.folder !== undefined && (
              <label className="preset-dialog-field">
                <span>Folder</span>
                <input
                  type="text"
                  value={folder}
                  placeholder="User (top)"
                  onChange={(e) => setFolder(e.target.value)}
                />
              </label>
            )}
          </>
        )}
        <div className="preset-dialog-buttons">
          <button type="button" className="preset-dialog-button" onClick={props.onClose}>
            Cancel
          </button>
          <button
            ref={request.kind === "confirm" ? first : undefined}
            type="submit"
            className="preset-dialog-button is-default"
            disabled={request.kind === "name" && name.trim() === ""}
          >
            {request.action}
          </button>
        </div>
      </form>
    </div>
  );
}
