import { afterEach, describe, expect, it } from "vitest";
import {
  addBackendEventListener,
  getInitialisationData,
  initialParamIndices,
  initialStringList,
  isNativeBridgeAvailable,
} from "../src/bridge/bridge";
import { DEFAULT_INITIALISATION, installEditorStandIn } from "./editorStandIn";
import parameters from "../src/params/parameters.json";

const w = window as unknown as Record<string, unknown>;

afterEach(() => {
  delete w.__JUCE__;
});

describe("the bridge client", () => {
  it("tells the editor's bridge from the placeholder of an ordinary browser", () => {
    expect(isNativeBridgeAvailable()).toBe(false);
    w.__JUCE__ = { postMessage: function () {} };
    expect(isNativeBridgeAvailable()).toBe(false);
    installEditorStandIn({ parameters, initialisation: DEFAULT_INITIALISATION });
    expect(isNativeBridgeAvailable()).toBe(true);
  });

  it("reads initialisation data stored as one-element arrays", () => {
    installEditorStandIn({
      parameters,
      initialisation: { ...DEFAULT_INITIALISATION, presetIndex: 3, paramIndices: { mix: 0, dimension: 1 } },
    });
    expect(getInitialisationData("presetIndex")).toBe(3);
    expect(getInitialisationData("missing")).toBeUndefined();
    expect(initialStringList("presetNames")).toEqual(DEFAULT_INITIALISATION.presetNames);
    expect(initialParamIndices()).toEqual({ mix: 0, dimension: 1 });
  });

  it("reads plain values too, and nothing without data", () => {
    expect(getInitialisationData("presetIndex")).toBeUndefined();
    w.__JUCE__ = { initialisationData: { presetIndex: 7, presetNames: ["A", "B"], empty: [] } };
    expect(getInitialisationData("presetIndex")).toBe(7);
    expect(initialStringList("presetNames")).toEqual(["A", "B"]);
    expect(getInitialisationData("empty")).toEqual([]);
  });

  it("unsubscribes a listener although the library cannot", async () => {
    installEditorStandIn({ parameters, initialisation: DEFAULT_INITIALISATION });
    const heard: unknown[] = [];
    const stop = addBackendEventListener("presetChanged", (v) => heard.push(v));
    (w.__fromEditor as (id: string, v: unknown) => void)("presetChanged", 4);
    await new Promise((r) => setTimeout(r, 5));
    stop?.();
    (w.__fromEditor as (id: string, v: unknown) => void)("presetChanged", 5);
    await new Promise((r) => setTimeout(r, 5));
    expect(heard).toEqual([4]);
  });

  it("has nothing to subscribe to without a backend", () => {
    expect(addBackendEventListener("meters", () => {})).toBeUndefined();
  });
});
