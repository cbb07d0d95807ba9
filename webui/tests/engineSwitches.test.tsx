import { fireEvent, render, screen } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import parameters from "../src/params/parameters.json";
import { DEFAULT_INITIALISATION, installEditorStandIn, sentMessages } from "./editorStandIn";

// The editor opened with the true-peak ceiling on and high quality off.
installEditorStandIn({ parameters, initialisation: { ...DEFAULT_INITIALISATION, truePeak: true } });
let EngineSwitches: typeof import("../src/advanced/EngineSwitches").EngineSwitches;

beforeAll(async () => {
  ({ EngineSwitches } = await import("../src/advanced/EngineSwitches"));
});

beforeEach(() => {
  sentMessages().length = 0;
});

const switchNamed = (name: string) => screen.getByRole("button", { name });
const requests = () => sentMessages().filter((m) => m.eventId === "setHighQuality" || m.eventId === "setTruePeak");

describe("the engine switches", () => {
  it("start as the editor found them and send each change", () => {
    render(<EngineSwitches />);
    expect(switchNamed("HIGH QUALITY").getAttribute("aria-pressed")).toBe("false");
    expect(switchNamed("TRUE PEAK").getAttribute("aria-pressed")).toBe("true");

    fireEvent.click(switchNamed("HIGH QUALITY"));
    fireEvent.click(switchNamed("TRUE PEAK"));
    expect(requests()).toEqual([
      { eventId: "setHighQuality", payload: true },
      { eventId: "setTruePeak", payload: false },
    ]);
    expect(switchNamed("HIGH QUALITY").getAttribute("aria-pressed")).toBe("true");
  });

  it("show what was last chosen when the panel opens again", () => {
    const first = render(<EngineSwitches />);
    const before = switchNamed("HIGH QUALITY").getAttribute("aria-pressed");
    fireEvent.click(switchNamed("HIGH QUALITY"));
    first.unmount();
    render(<EngineSwitches />);
    expect(switchNamed("HIGH QUALITY").getAttribute("aria-pressed")).toBe(before === "true" ? "false" : "true");
  });
});
