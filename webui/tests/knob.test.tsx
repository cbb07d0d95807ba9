import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import parameters from "../src/params/parameters.json";
import { DEFAULT_INITIALISATION, installEditorStandIn, sentMessages } from "./editorStandIn";

// The stand-in must be there before JUCE's library is evaluated.
installEditorStandIn({ parameters, initialisation: DEFAULT_INITIALISATION });
let Knob: typeof import("../src/controls/Knob").Knob;

const settle = () => act(() => new Promise((r) => setTimeout(r, 10)));
const setFromHost = (id: string, value: number) =>
  (window as unknown as { __setParameter: (id: string, v: number) => void }).__setParameter(id, value);

beforeAll(async () => {
  ({ Knob } = await import("../src/controls/Knob"));
});

beforeEach(() => {
  sentMessages().length = 0;
});

const sliderEvents = (id: string) =>
  sentMessages()
    .filter((m) => m.eventId === `__juce__slider${id}`)
    .map((m) => m.payload as { eventType: string; value?: number })
    .filter((e) => e.eventType !== "requestInitialUpdate");

function drag(element: Element, dy: number, shift = false) {
  fireEvent.pointerDown(element, { button: 0, buttons: 1, pointerId: 1, clientX: 100, clientY: 500 });
  fireEvent.pointerMove(element, { buttons: 1, pointerId: 1, clientX: 100, clientY: 500 - dy, shiftKey: shift });
  fireEvent.pointerUp(element, { buttons: 0, pointerId: 1, clientX: 100, clientY: 500 - dy });
}

describe("a knob", () => {
  it("sends a drag as drag start, values, drag end", async () => {
    render(<Knob id="drive" size="small" x={100} y={100} />);
    await settle();
    drag(screen.getByRole("slider", { name: "DRIVE" }), 40);
    const events = sliderEvents("drive");
    expect(events.map((e) => e.eventType)).toEqual(["sliderDragStarted", "valueChanged", "sliderDragEnded"]);
    expect(events[1].value).toBeCloseTo(0.2 + 40 / 200, 9);
  });

  it.each([
    [200, false, 1],
    [100, false, 0.5],
    [800, true, 1],
    [400, true, 0.5],
  ])("a drag of %s pixels (Shift %s) moves an empty knob to %s", async (dy, shift, value) => {
    render(<Knob id="ascend" size="small" x={100} y={100} />);
    await settle();
    setFromHost("ascend", 0);
    await settle();
    drag(screen.getByRole("slider", { name: "ASCEND" }), dy, shift);
    const last = sliderEvents("ascend").filter((e) => e.eventType === "valueChanged").at(-1);
    expect(last?.value).toBeCloseTo(value, 3);
  });

  it("resets to its own default on double-click, as one gesture", async () => {
    render(<Knob id="input_gain" size="small" x={100} y={100} />);
    await settle();
    setFromHost("input_gain", 0.2);
    await settle();
    fireEvent.doubleClick(screen.getByRole("slider", { name: "INPUT" }));
    expect(sliderEvents("input_gain")).toEqual([
      { eventType: "sliderDragStarted" },
      { eventType: "valueChanged", value: 0.909 },
      { eventType: "sliderDragEnded" },
    ]);
  });

  it("resets a skewed parameter to its default", async () => {
    render(<Knob id="expanse" size="hero" x={100} y={100} />);
    await settle();
    setFromHost("expanse", 20);
    await settle();
    fireEvent.doubleClick(screen.getByRole("slider", { name: "EXPANSE" }));
    expect(sliderEvents("expanse")[1].value).toBeCloseTo(3.99, 2);
  });

  it("shows the echoed value: a change from the host moves it", async () => {
    render(<Knob id="dream" size="hero" x={100} y={100} />);
    await settle();
    expect(screen.getByText("30%")).toBeTruthy();
    setFromHost("dream", 0.001);
    await settle();
    expect(screen.getByText("BYPASSED")).toBeTruthy();
  });
});

describe("a knob's readout", () => {
  const type = (field: HTMLInputElement, text: string, key = "Enter") => {
    fireEvent.change(field, { target: { value: text } });
    fireEvent.keyDown(field, { key });
  };

  it("starts editing with the tilt's signed readout and applies a typed value", async () => {
    render(<Knob id="tilt_eq" size="advanced" x={100} y={100} />);
    await settle();
    setFromHost("tilt_eq", -6);
    await settle();
    fireEvent.click(screen.getByText("-6.0 dB"));
    const field = screen.getByRole("textbox") as HTMLInputElement;
    expect(field.value).toBe("-6.0 dB");
    type(field, "3.5");
    expect(sliderEvents("tilt_eq")).toEqual([
      { eventType: "sliderDragStarted" },
      { eventType: "valueChanged", value: 3.5 },
      { eventType: "sliderDragEnded" },
    ]);
  });

  it.each([
    ["unchanged text", null, "Enter"],
    ["text without digits", "loud", "Enter"],
    ["Escape", "90", "Escape"],
  ])("sends nothing for %s", async (_, text, key) => {
    render(<Knob id="mix" size="small" x={100} y={100} />);
    await settle();
    fireEvent.click(screen.getByText("40%"));
    const field = screen.getByRole("textbox") as HTMLInputElement;
    expect(field.value).toBe("40%");
    type(field, text ?? field.value, key);
    expect(sliderEvents("mix")).toEqual([]);
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("takes a typed percentage of the mix as its square", async () => {
    render(<Knob id="mix" size="small" x={100} y={100} />);
    await settle();
    fireEvent.click(screen.getByText("40%"));
    type(screen.getByRole("textbox") as HTMLInputElement, "50");
    expect(sliderEvents("mix")[1]).toEqual({ eventType: "valueChanged", value: 0.25 });
  });

  it("starts empty when the readout has no number", async () => {
    render(<Knob id="expanse" size="hero" x={100} y={100} />);
    await settle();
    setFromHost("expanse", 0);
    await settle();
    fireEvent.click(screen.getByText("BYPASSED"));
    expect((screen.getByRole("textbox") as HTMLInputElement).value).toBe("");
  });
});
