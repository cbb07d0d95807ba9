import { useEffect, useRef, useState } from "react";
import { takeKeyboardHold } from "../bridge/keyboard";
import { useEscapeFirst } from "../controls/useEscapeFirst";

// What a dialog asks: a name (and for Save As, a folder, typed or one of the
// folders there are), or a yes or no.
export type DialogRequest =
  | {
      kind: "name";
      title: string;
      action: string;
      name: string;
      folder?: string;
      folders?: readonly string[];
      onDone: (name: string, folder: string) => void;
    }
  | { kind: "confirm"; title: string; text: string; action: string; onDone: () => void };

const TOP_FOLDER = "User (top)";
// The choice shown while the typed folder is none of those there are.
const NEW_FOLDER = "\u0000new";

// The folders there are, empty ones too, as a choice beside the typed one:
// choosing one types it, and typing one that exists shows it chosen.
function FolderChoice(props: { folders: readonly string[]; folder: string; onChoose: (folder: string) => void }) {
  if (props.folders.length === 0) return null;
  const typed = props.folder.trim();
  const known = typed === "" || props.folders.includes(typed);
  return (
    <select
      className="preset-dialog-folder-choice"
      aria-label="Existing folders"
      value={known ? typed : NEW_FOLDER}
      onChange={(e) => props.onChoose(e.target.value)}
    >
      {!known && (
        <option value={NEW_FOLDER} disabled>
          New folder
        </option>
      )}
      <option value="">{TOP_FOLDER}</option>
      {props.folders.map((f) => (
        <option key={f} value={f}>
          {f}
        </option>
      ))}
    </select>
  );
}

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
              <div className="preset-dialog-folder">
                <label className="preset-dialog-field">
                  <span>Folder</span>
                  <input
                    type="text"
                    value={folder}
                    placeholder={TOP_FOLDER}
                    onChange={(e) => setFolder(e.target.value)}
                  />
                </label>
                <FolderChoice folders={request.folders ?? []} folder={folder} onChoose={setFolder} />
              </div>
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
