import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import parameters from "../src/params/parameters.json";
import { DEFAULT_INITIALISATION, installEditorStandIn, sentMessages } from "./editorStandIn";

installEditorStandIn({
  parameters,
  initialisation: {
    ...DEFAULT_INITIALISATION,
    presetNames: ["One", "Two", "Three", "Four"],
    presetFolders: ["", "Pads", "Pads / Soft", "Pads"],
    presetIndex: 2,
  },
});

let PresetSelector: typeof import("../src/presets/PresetSelector").PresetSelector;
let keyboardHolds: typeof import("../src/bridge/keyboard").keyboardHolds;

const settle = () => act(() => new Promise((r) => setTimeout(r, 10)));
const fromEditor = (id: string, payload: unknown) =>
  (window as unknown as { __fromEditor: (id: string, v: unknown) => void }).__fromEditor(id, payload);

beforeAll(async () => {
  ({ PresetSelector } = await import("../src/presets/PresetSelector"));
  ({ keyboardHolds } = await import("../src/bridge/keyboard"));
});

beforeEach(() => {
  sentMessages().length = 0;
});

const rows = (label: string) =>
  within(screen.getByRole("listbox", { name: label }))
    .getAllByRole("option")
    .map((o) => o.textContent);

describe("the preset list", () => {
  it("opens on the loaded preset's folder and keeps the keyboard while open", async () => {
    render(<PresetSelector textUnits={13} />);
    expect(screen.getByRole("button", { name: /Three/ })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Three/ }));
    expect(rows("Preset categories")).toEqual(["One", "Pads", "Soft"]);
    expect(rows("Presets")).toEqual(["✓Three"]);
    expect(keyboardHolds()).toBe(1);

    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(keyboardHolds()).toBe(0);
  });

  it("is walked with the arrows and loads with Enter, the focus going back to the selector", async () => {
    render(<PresetSelector textUnits={13} />);
    const name = screen.getByRole("button", { name: /Three/ });
    name.focus();
    fireEvent.keyDown(name, { key: "ArrowDown" });
    await settle();
    const focusedText = () => document.activeElement?.textContent;
    expect(focusedText()).toBe("✓Three");
    // [key, the row that has the focus after it]
    for (const [key, row] of [
      ["ArrowLeft", "Soft"],
      ["ArrowUp", "Pads"],
      ["ArrowUp", "One"],
      ["ArrowUp", "One"],
      ["ArrowDown", "Pads"],
      ["ArrowRight", "Two"],
      ["ArrowDown", "Four"],
      ["ArrowDown", "Four"],
      ["Home", "Two"],
      ["End", "Four"],
    ]) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(focusedText(), `after ${key}`).toBe(row);
    }
    expect(rows("Presets")).toEqual(["Two", "Four"]);
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(sentMessages().filter((m) => m.eventId === "loadPreset")).toEqual([{ eventId: "loadPreset", payload: 3 }]);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: /Four/ }));
  });

  it("shows a folder's presets on hover and loads one on click, then closes", async () => {
    render(<PresetSelector textUnits={13} />);
    fireEvent.click(screen.getByRole("button", { name: /Three/ }));
    fireEvent.pointerEnter(screen.getByRole("option", { name: "Pads" }));
    expect(rows("Presets")).toEqual(["Two", "Four"]);
    fireEvent.click(screen.getByRole("option", { name: "Four" }));
    expect(sentMessages().filter((m) => m.eventId === "loadPreset")).toEqual([{ eventId: "loadPreset", payload: 3 }]);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("button", { name: /Four/ })).toBeTruthy();
  });

  it("moves the check mark when the editor loads another preset", async () => {
    render(<PresetSelector textUnits={13} />);
    fireEvent.click(screen.getByRole("button", { name: /Three/ }));
    fireEvent.pointerEnter(screen.getByRole("option", { name: "Pads" }));
    fromEditor("presetChanged", 1);
    await settle();
    expect(rows("Presets")).toEqual(["✓Two", "Four"]);
  });

  it("closes on a press outside it, and steps with the arrows in display order", async () => {
    render(
      <div>
        <PresetSelector textUnits={13} />
        <div data-testid="elsewhere" />
      </div>,
    );
    fireEvent.click(screen.getByRole("button", { name: /Three/ }));
    fireEvent.pointerDown(screen.getByTestId("elsewhere"));
    expect(screen.queryByRole("listbox")).toBeNull();

    // One, then Pads (Two, Four), then Pads/Soft (Three): after Three comes One.
    fireEvent.click(screen.getByRole("button", { name: "Next preset" }));
    fireEvent.click(screen.getByRole("button", { name: "Next preset" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous preset" }));
    expect(sentMessages().filter((m) => m.eventId === "loadPreset").map((m) => m.payload)).toEqual([0, 1, 0]);
  });
});

describe("fitting a long preset name", () => {
  it.each([
    [100, 1],
    [132, 1],
    [135, 1],
    [140, 1],
    [175, 0.8],
    [300, 0.6],
    [1000, 0.6],
  ])("a name %s wide in the 140-wide button is drawn at %s", async (natural, fit) => {
    const { fitFactor } = await import("../src/presets/PresetSelector");
    expect(fitFactor(natural, 140)).toBeCloseTo(fit, 9);
  });
});

describe("the list and its selector", () => {
  it("stays open while the arrows step, and its check mark follows", async () => {
    render(<PresetSelector textUnits={13} />);
    fireEvent.click(screen.getByRole("button", { name: /Three/ }));
    fireEvent.pointerEnter(screen.getByRole("option", { name: "Pads" }));
    fireEvent.pointerDown(screen.getByRole("button", { name: "Previous preset" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous preset" }));
    expect(screen.queryByRole("listbox", { name: "Presets" })).not.toBeNull();
    expect(rows("Presets")).toEqual(["Two", "✓Four"]);
  });
});
