import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import parameters from "../src/params/parameters.json";
import { buildPresetTree, displayOrder } from "../src/presets/presetTree";
import {
  EMPTY_LISTING,
  headerName,
  loadedIndex,
  mergePresets,
  parseStatus,
  parseUserListing,
  saveFolderFor,
} from "../src/presets/userPresets";
import { undoKeyOf } from "../src/presets/CompareControls";
import { DEFAULT_INITIALISATION, installEditorStandIn, sentMessages } from "./editorStandIn";

const listing = {
  presets: [
    { path: "Mine", name: "Mine", folder: "", usable: true, notes: "" },
    { path: "Pads/Warm", name: "Warm", folder: "Pads", usable: true, notes: "" },
    { path: "Pads/Broken", name: "Broken", folder: "Pads", usable: false, notes: "not a preset file" },
  ],
  folders: ["Pads", "Empty"],
  location: "/home/u/.local/share/VELMORA/Presets",
  canShowFolder: true,
};

const status = (over: Record<string, unknown> = {}) => ({
  kind: "factory",
  index: 1,
  path: "",
  name: "Big Cinema",
  modified: false,
  missing: false,
  problem: "",
  slot: "A",
  canUndo: false,
  canRedo: false,
  presetsSetMixAndGains: false,
  ...over,
});

installEditorStandIn({
  parameters,
  initialisation: { ...DEFAULT_INITIALISATION, presetIndex: 1, userPresets: listing, presetStatus: status() },
});

let PresetSelector: typeof import("../src/presets/PresetSelector").PresetSelector;

const settle = () => act(() => new Promise((r) => setTimeout(r, 10)));
const fromEditor = async (id: string, payload: unknown) => {
  (window as unknown as { __fromEditor: (id: string, v: unknown) => void }).__fromEditor(id, payload);
  await settle();
};
const sent = (eventId: string) => sentMessages().filter((m) => m.eventId === eventId);

beforeAll(async () => {
  ({ PresetSelector } = await import("../src/presets/PresetSelector"));
});

beforeEach(() => {
  sentMessages().length = 0;
});

describe("the user presets as the editor sends them", () => {
  it.each([
    ["nothing", undefined],
    ["a string", "presets"],
    ["a list", []],
    ["presets of the wrong shape", { presets: [1, null, { name: "no path" }], folders: "Pads" }],
  ])("reads %s as an empty listing", (_, payload) => {
    const read = parseUserListing(payload);
    expect(read.presets).toEqual([]);
    expect(read.folders).toEqual([]);
    expect(read.canShowFolder).toBe(false);
  });

  it("lists them after the factory presets, in the User folder with its sub-folders, empty ones too", () => {
    const user = parseUserListing(listing);
    const merged = mergePresets(["Default", "Big Cinema"], ["", "Rooms"], user);
    expect(merged.folders).toEqual(["", "Rooms", "User", "User/Pads", "User/Pads"]);
    const tree = buildPresetTree(merged.names, merged.folders, merged.userFolders);
    const userFolder = tree.find((n) => n.kind === "folder" && n.name === "User");
    expect(userFolder?.kind === "folder" && userFolder.children.map((c) => c.name)).toEqual(["Mine", "Pads", "Empty"]);
    // Next and previous step through the user presets after the factory ones.
    expect(displayOrder(tree)).toEqual([0, 1, 2, 3, 4]);
    expect(loadedIndex(parseStatus(status({ kind: "user", path: "Pads/Warm" }), 0), user, 2)).toBe(3);
    expect(loadedIndex(parseStatus(status({ kind: "user", path: "Gone" }), 0), user, 2)).toBe(-1);
    expect(buildPresetTree(["A"], [""], mergePresets(["A"], [""], EMPTY_LISTING).userFolders).at(-1)?.name).toBe("User");
  });

  it.each([
    [{ modified: false }, "Big Cinema"],
    [{ modified: true }, "Big Cinema *"],
    [{ kind: "user", path: "Pads/Warm", name: "Warm", modified: true }, "Warm *"],
    [{ name: "" }, "Big Cinema"],
  ])("the header of %o reads %s", (over, shown) => {
    expect(headerName(parseStatus(status(over), 0), ["Default", "Big Cinema"])).toBe(shown);
  });

  it("saves into the loaded user preset's folder, or the top for a factory one", () => {
    expect(saveFolderFor(parseStatus(status({ kind: "user", path: "Pads/Soft/Warm" }), 0))).toBe("Pads/Soft");
    expect(saveFolderFor(parseStatus(status({ kind: "user", path: "Warm" }), 0))).toBe("");
    expect(saveFolderFor(parseStatus(status(), 0))).toBe("");
  });

  it.each([
    [{ key: "z", ctrlKey: true }, "undo"],
    [{ key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
    [{ key: "y", ctrlKey: true }, "redo"],
    [{ key: "z" }, undefined],
    [{ key: "z", ctrlKey: true, altKey: true }, undefined],
  ])("the key %o asks for %s", (key, request) => {
    expect(undoKeyOf({ ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...key })).toBe(request);
  });
});

describe("the browser with user presets", () => {
  const openBrowser = async () => {
    fireEvent.click(screen.getByRole("button", { name: /Big Cinema|Warm|Mine/ }));
    await settle();
  };
  const rows = (label: string) =>
    within(screen.getByRole("listbox", { name: label }))
      .getAllByRole("option")
      .map((o) => o.textContent);

  it("marks the preset as changed while the editor says so", async () => {
    render(<PresetSelector textUnits={13} />);
    expect(screen.getByRole("button", { name: "Big Cinema" })).toBeTruthy();
    await fromEditor("presetStatus", status({ modified: true }));
    expect(screen.getByRole("button", { name: "Big Cinema *" })).toBeTruthy();
    await fromEditor("presetStatus", status({ modified: false }));
    expect(screen.getByRole("button", { name: "Big Cinema" })).toBeTruthy();
  });

  it("reads the folder again on opening, lists the User folder and loads a user preset by its path", async () => {
    render(<PresetSelector textUnits={13} />);
    await openBrowser();
    expect(sent("listUserPresets")).toHaveLength(1);
    expect(rows("Preset categories")).toContain("User");
    fireEvent.click(within(screen.getByRole("listbox", { name: "Preset categories" })).getByText("Pads", { selector: "[data-folder='User/Pads']" }));
    expect(rows("Presets")).toEqual(["Warm", "Broken!"]);
    expect(screen.getByLabelText("not a preset file")).toBeTruthy();
    fireEvent.click(screen.getByText("Warm"));
    expect(sent("loadUserPreset")).toEqual([{ eventId: "loadUserPreset", payload: { path: "Pads/Warm" } }]);
    expect(sent("loadPreset")).toEqual([]);
  });

  it("says why a load or save failed, and that a loaded preset's file is missing", async () => {
    render(<PresetSelector textUnits={13} />);
    await fromEditor("userPresetResult", { action: "save", ok: false, message: "A preset name cannot hold '/'", path: "" });
    expect(screen.getByRole("status").textContent).toContain("A preset name cannot hold '/'");
    await fromEditor("presetStatus", status({ kind: "user", path: "Gone", name: "Gone", missing: true, problem: "its file is missing" }));
    expect(screen.getByRole("status").textContent).toContain("its file is missing");
  });

  it("saves a factory preset's sound only as a new preset, asking before it replaces one", async () => {
    render(<PresetSelector textUnits={13} />);
    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Save preset as" });
    fireEvent.change(within(dialog).getByLabelText("Name"), { target: { value: "Warm" } });
    fireEvent.change(within(dialog).getByLabelText("Folder"), { target: { value: "Pads" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await settle();
    expect(sent("saveUserPreset")).toEqual([]);
    const confirm = screen.getByRole("dialog", { name: "Replace preset" });
    fireEvent.click(within(confirm).getByRole("button", { name: "Replace" }));
    expect(sent("saveUserPreset")).toEqual([
      { eventId: "saveUserPreset", payload: { name: "Warm", folder: "Pads", overwrite: true } },
    ]);

    sentMessages().length = 0;
    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Save As…" }));
    await settle();
    const again = screen.getByRole("dialog", { name: "Save preset as" });
    fireEvent.change(within(again).getByLabelText("Name"), { target: { value: "New One" } });
    fireEvent.click(within(again).getByRole("button", { name: "Save" }));
    expect(sent("saveUserPreset")).toEqual([
      { eventId: "saveUserPreset", payload: { name: "New One", folder: "", overwrite: false } },
    ]);
  });

  it("renames, and deletes only once the user agrees", async () => {
    render(<PresetSelector textUnits={13} />);
    await openBrowser();
    // A factory preset can be neither.
    expect((screen.getByRole("button", { name: "Rename…" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Delete…" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    await fromEditor("presetStatus", status({ kind: "user", path: "Pads/Warm", name: "Warm" }));

    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Delete…" }));
    await settle();
    fireEvent.click(within(screen.getByRole("dialog", { name: "Delete preset" })).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(sent("deleteUserPreset")).toEqual([]);

    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Delete…" }));
    await settle();
    fireEvent.click(within(screen.getByRole("dialog", { name: "Delete preset" })).getByRole("button", { name: "Delete" }));
    expect(sent("deleteUserPreset")).toEqual([{ eventId: "deleteUserPreset", payload: { path: "Pads/Warm" } }]);

    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Rename…" }));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Rename preset" });
    fireEvent.change(within(dialog).getByLabelText("Name"), { target: { value: "Warmer" } });
    fireEvent.submit(dialog);
    expect(sent("renameUserPreset")).toEqual([
      { eventId: "renameUserPreset", payload: { path: "Pads/Warm", name: "Warmer" } },
    ]);
  });

  it("offers the folders there are in Save As, empty ones too, beside the typed folder", async () => {
    render(<PresetSelector textUnits={13} />);
    await fromEditor("presetStatus", status({ kind: "user", path: "Pads/Warm", name: "Warm" }));
    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Save As…" }));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Save preset as" });
    const typed = within(dialog).getByLabelText("Folder") as HTMLInputElement;
    const choice = within(dialog).getByLabelText("Existing folders") as HTMLSelectElement;
    const choices = () => [...choice.options].map((o) => o.textContent);
    expect(choices()).toEqual(["User (top)", "Pads", "Empty"]);
    expect(choice.value).toBe("Pads"); // the loaded preset's folder

    fireEvent.change(choice, { target: { value: "Empty" } });
    expect(typed.value).toBe("Empty");
    fireEvent.change(typed, { target: { value: "Pads/New" } });
    expect(choice.selectedOptions[0].textContent).toBe("New folder");
    expect(choices()).toEqual(["New folder", "User (top)", "Pads", "Empty"]);
    fireEvent.change(typed, { target: { value: " Pads " } });
    expect(choice.value).toBe("Pads");
    fireEvent.change(choice, { target: { value: "" } });
    expect(typed.value).toBe("");

    fireEvent.change(choice, { target: { value: "Empty" } });
    fireEvent.change(within(dialog).getByLabelText("Name"), { target: { value: "Fresh" } });
    fireEvent.submit(dialog);
    expect(sent("saveUserPreset")).toEqual([
      { eventId: "saveUserPreset", payload: { name: "Fresh", folder: "Empty", overwrite: false } },
    ]);
  });

  it("names the preset in a tooltip only while the list is closed, so it never covers the list", async () => {
    render(<PresetSelector textUnits={13} />);
    const name = screen.getByRole("button", { name: /Big Cinema/ });
    expect(name.getAttribute("title")).toBe("Big Cinema");
    await openBrowser();
    expect(name.getAttribute("title")).toBeNull();
  });

  it("has no folder choice while there are no sub-folders", async () => {
    render(<PresetSelector textUnits={13} />);
    await fromEditor("userPresets", { ...listing, presets: listing.presets.slice(0, 1), folders: [] });
    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Save As…" }));
    await settle();
    expect(within(screen.getByRole("dialog", { name: "Save preset as" })).queryByLabelText("Existing folders")).toBeNull();
  });

  it("switches A/B, copies and undoes with the buttons and the keys, not while a field is edited", async () => {
    render(<PresetSelector textUnits={13} />);
    expect((screen.getByRole("button", { name: "Undo" }) as HTMLButtonElement).disabled).toBe(true);
    await fromEditor("presetStatus", status({ canUndo: true, slot: "B" }));
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    fireEvent.click(screen.getByRole("button", { name: /Compare: B in use/ }));
    fireEvent.click(screen.getByRole("button", { name: "Copy B to A" }));
    fireEvent.keyDown(window, { key: "z", ctrlKey: true });
    fireEvent.keyDown(window, { key: "Z", ctrlKey: true, shiftKey: true });
    expect(sentMessages().map((m) => m.eventId)).toEqual(["undo", "switchComparison", "copyComparison", "undo", "redo"]);

    sentMessages().length = 0;
    await openBrowser();
    fireEvent.click(screen.getByRole("button", { name: "Save As…" }));
    await settle();
    fireEvent.keyDown(screen.getByLabelText("Name"), { key: "z", ctrlKey: true });
    expect(sent("undo")).toEqual([]);
  });

  it("sets the toggle for mix and gains and says which applies", async () => {
    render(<PresetSelector textUnits={13} />);
    await openBrowser();
    expect(screen.getByText(/Every preset keeps the current mix and gains/)).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Presets set mix and gains"));
    expect(sent("setPresetsSetMixAndGains")).toEqual([{ eventId: "setPresetsSetMixAndGains", payload: true }]);
    await fromEditor("presetStatus", status({ presetsSetMixAndGains: true }));
    expect(screen.getByText(/user presets set theirs/)).toBeTruthy();
  });
});
