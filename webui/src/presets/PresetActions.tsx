import type { DialogRequest } from "./PresetDialog";
import type { Presets } from "./usePresets";
import { saveFolderFor } from "./userPresets";

// What the browser's footer and its dialogs do with the user's presets. Every
// change is the editor's to make; the page asks before replacing or deleting
// and shows the editor's answer.
export function presetRequests(presets: Presets, ask: (request: DialogRequest) => void) {
  const { status, user } = presets;
  const loadedUser = status.kind === "user" && !status.missing ? status.path : undefined;
  const loadedName = loadedUser === undefined ? "" : (user.presets.find((p) => p.path === loadedUser)?.name ?? "");
  const exists = (name: string, folder: string) =>
    user.presets.some((p) => p.name === name.trim() && p.folder === folder.trim());

  const saveAs = () =>
    ask({
      kind: "name",
      title: "Save preset as",
      action: "Save",
      name: status.name || "",
      folder: saveFolderFor(status),
      folders: user.folders,
      onDone: (name, folder) => {
        if (!exists(name, folder)) return presets.save(name, folder, false);
        ask({
          kind: "confirm",
          title: "Replace preset",
          text: `A preset named "${name}" exists. Replace it with the current settings?`,
          action: "Replace",
          onDone: () => presets.save(name, folder, true),
        });
      },
    });

  return {
    // Save replaces the loaded user preset (after asking); a factory preset is
    // read-only, so saving it is Save As.
    save: () =>
      loadedUser === undefined
        ? saveAs()
        : ask({
            kind: "confirm",
            title: "Save preset",
            text: `Replace "${loadedName}" with the current settings?`,
            action: "Save",
            onDone: () => presets.save(loadedName, saveFolderFor(status), true),
          }),
    saveAs,
    rename:
      loadedUser === undefined
        ? undefined
        : () =>
            ask({
              kind: "name",
              title: "Rename preset",
              action: "Rename",
              name: loadedName,
              onDone: (name) => presets.rename(loadedUser, name),
            }),
    remove:
      loadedUser === undefined
        ? undefined
        : () =>
            ask({
              kind: "confirm",
              title: "Delete preset",
              text: `Delete "${loadedName}"? Its file is removed.`,
              action: "Delete",
              onDone: () => presets.remove(loadedUser),
            }),
    showFolder: user.canShowFolder ? () => presets.showFolder(saveFolderFor(status)) : undefined,
  };
}

// The footer of the open browser: the user preset actions and which preset
// sets mix and the gains.
export function PresetActions(props: {
  presets: Presets;
  ask: (request: DialogRequest) => void;
  onAction: () => void;
}) {
  const { presets } = props;
  const actions = presetRequests(presets, props.ask);
  const run = (action: (() => void) | undefined) =>
    action === undefined
      ? undefined
      : () => {
          props.onAction();
          action();
        };
  const button = (label: string, action: (() => void) | undefined) => (
    <button type="button" className="preset-action" disabled={action === undefined} onClick={run(action)}>
      {label}
    </button>
  );
  const mixAndGains = presets.status.presetsSetMixAndGains;
  return (
    <div className="preset-actions">
      <div className="preset-actions-buttons">
        {button("Save", actions.save)}
        {button("Save As…", actions.saveAs)}
        {button("Rename…", actions.rename)}
        {button("Delete…", actions.remove)}
        {button("Show folder", actions.showFolder)}
      </div>
      <label className="preset-mix-toggle">
        <input
          type="checkbox"
          checked={mixAndGains}
          onChange={(e) => presets.setPresetsSetMixAndGains(e.target.checked)}
        />
        Presets set mix and gains
      </label>
      <div className="preset-actions-note">
        {mixAndGains
          ? "Factory presets keep the current mix and gains; user presets set theirs."
          : "Every preset keeps the current mix and gains."}
      </div>
    </div>
  );
}
