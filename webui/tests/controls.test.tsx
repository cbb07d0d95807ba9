// Every value control, by mouse, wheel and keyboard, as the host sees it:
// the gestures and values the page sends.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import parameters from "../src/params/parameters.json";
import { DEFAULT_INITIALISATION, installEditorStandIn, sentMessages } from "./editorStandIn";

installEditorStandIn({ parameters, initialisation: DEFAULT_INITIALISATION });
let Knob: typeof import("../src/controls/Knob").Knob;
let MixBar: typeof import("../src/levels/MixBar").MixBar;
let GainControl: typeof import("../src/levels/LevelMeters").GainControl;
let useCoupling: typeof import("../src/couplings/useCoupling").useCoupling;
let autoGainRule: typeof import("../src/couplings/couplings").autoGain;
let ParameterMenu: typeof import("../src/controls/menu/ParameterMenu").ParameterMenu;
let installParameterMenus: typeof import("../src/controls/menu/parameterMenu").installParameterMenus;

const settle = () => act(() => new Promise((r) => setTimeout(r, 10)));
const setFromHost = (id: string, value: number) =>
  (window as unknown as { __setParameter: (id: string, v: number) => void }).__setParameter(id, value);

beforeAll(async () => {
  ({ Knob } = await import("../src/controls/Knob"));
  ({ MixBar } = await import("../src/levels/MixBar"));
  ({ GainControl } = await import("../src/levels/LevelMeters"));
  ({ useCoupling } = await import("../src/couplings/useCoupling"));
  ({ autoGain: autoGainRule } = await import("../src/couplings/couplings"));
  ({ ParameterMenu } = await import("../src/controls/menu/ParameterMenu"));
  ({ installParameterMenus } = await import("../src/controls/menu/parameterMenu"));
});

beforeEach(() => {
  sentMessages().length = 0;
});

type SliderEvent = { eventType: string; value?: number };
const sliderEvents = (id: string): SliderEvent[] =>
  sentMessages()
    .filter((m) => m.eventId === `__juce__slider${id}`)
    .map((m) => m.payload as SliderEvent)
    .filter((e) => e.eventType !== "requestInitialUpdate");
const oneGesture = (value: number) => [
  { eventType: "sliderDragStarted" },
  { eventType: "valueChanged", value: expect.closeTo(value, 6) },
  { eventType: "sliderDragEnded" },
];

async function knobAt(id: string, value: number) {
  render(<Knob id={id} size="small" x={100} y={100} />);
  await settle();
  setFromHost(id, value);
  await settle();
  sentMessages().length = 0;
  return screen.getByRole("slider");
}

describe("keys on a focused control", () => {
  // [key, Shift, from, to] on a knob whose value is its travel (Ascend, 0..1).
  it.each([
    ["ArrowUp", false, 0.5, 0.51],
    ["ArrowRight", false, 0.5, 0.51],
    ["ArrowDown", false, 0.5, 0.49],
    ["ArrowLeft", false, 0.5, 0.49],
    ["ArrowUp", true, 0.5, 0.501],
    ["ArrowDown", true, 0.5, 0.499],
    ["PageUp", false, 0.5, 0.6],
    ["PageDown", false, 0.5, 0.4],
    ["Home", false, 0.5, 0],
    ["End", false, 0.5, 1],
    ["PageUp", false, 0.95, 1],
  ])("%s (Shift %s) moves %s to %s in one gesture", async (key, shiftKey, from, to) => {
    const knob = await knobAt("ascend", from);
    const event = fireEvent.keyDown(knob, { key, shiftKey });
    expect(event).toBe(false); // the key was the control's: it goes no further
    expect(sliderEvents("ascend")).toEqual(oneGesture(to));
  });

  it.each([["a"], [" "], ["z"], ["F5"]])("leaves %j alone, for the host", async (key) => {
    const knob = await knobAt("ascend", 0.5);
    expect(fireEvent.keyDown(knob, { key })).toBe(true);
    expect(sliderEvents("ascend")).toEqual([]);
  });

  it("does nothing at an end it is already at, but keeps the key", async () => {
    const knob = await knobAt("ascend", 0);
    expect(fireEvent.keyDown(knob, { key: "Home" })).toBe(false);
    expect(sliderEvents("ascend")).toEqual([]);
  });

  it("opens the readout's text field on Enter, and gives the focus back after it", async () => {
    const knob = await knobAt("drive", 0.2);
    knob.focus();
    fireEvent.keyDown(knob, { key: "Enter" });
    await settle();
    const field = screen.getByRole("textbox") as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "35%" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(sliderEvents("drive")).toEqual(oneGesture(0.35));
    expect(document.activeElement).toBe(screen.getByRole("slider"));
  });
});

describe("the pointer on a knob", () => {
  const press = (el: Element, init: Record<string, unknown> = {}) =>
    fireEvent.pointerDown(el, { button: 0, buttons: 1, pointerId: 1, clientX: 100, clientY: 500, ...init });
  const move = (el: Element, dy: number, init: Record<string, unknown> = {}) =>
    fireEvent.pointerMove(el, { buttons: 1, pointerId: 1, clientX: 100, clientY: 500 - dy, ...init });
  const release = (el: Element) => fireEvent.pointerUp(el, { buttons: 0, pointerId: 1 });

  it("sends nothing for a click that does not move it", async () => {
    const knob = await knobAt("ascend", 0.5);
    press(knob);
    release(knob);
    expect(sliderEvents("ascend")).toEqual([]);
  });

  it("resets on a Ctrl-click that does not move, as one gesture", async () => {
    const knob = await knobAt("drive", 0.7);
    press(knob, { ctrlKey: true });
    release(knob);
    expect(sliderEvents("drive")).toEqual(oneGesture(0.2));
  });

  it("drags as usual with Ctrl held once it moves", async () => {
    const knob = await knobAt("drive", 0.5);
    press(knob, { ctrlKey: true });
    move(knob, 20, { ctrlKey: true });
    release(knob);
    expect(sliderEvents("drive").map((e) => e.eventType)).toEqual([
      "sliderDragStarted",
      "valueChanged",
      "sliderDragEnded",
    ]);
    expect(sliderEvents("drive")[1].value).toBeCloseTo(0.6, 6);
  });

  it("moves from where it is when Shift is pressed or let go during a drag, without a jump", async () => {
    const knob = await knobAt("ascend", 0);
    press(knob);
    move(knob, 100); // 0.5
    move(knob, 180, { shiftKey: true }); // 80 fine pixels: 0.1 more
    move(knob, 200); // 20 plain pixels: 0.1 more
    release(knob);
    const values = sliderEvents("ascend").filter((e) => e.eventType === "valueChanged").map((e) => e.value);
    expect(values).toEqual([expect.closeTo(0.5, 6), expect.closeTo(0.6, 6), expect.closeTo(0.7, 6)]);
  });

  // [wheel, Shift, from, to]
  it.each([
    [{ deltaY: -100 }, false, 0.5, 0.51],
    [{ deltaY: 100 }, false, 0.5, 0.49],
    [{ deltaY: -100 }, true, 0.5, 0.502],
    // Shift turns the wheel sideways in some engines
    [{ deltaX: -100 }, true, 0.5, 0.502],
  ])("wheel %j (Shift %s) moves %s to %s", async (delta, shiftKey, from, to) => {
    const knob = await knobAt("ascend", from);
    fireEvent.wheel(knob, { ...delta, shiftKey });
    expect(sliderEvents("ascend")).toEqual(oneGesture(to));
  });
});

describe("the mix bar", () => {
  it("moves by the pointer's movement along the track: a click never jumps it", async () => {
    render(<MixBar />);
    await settle();
    setFromHost("mix", 0.25); // half of the travel
    await settle();
    sentMessages().length = 0;
    const track = screen.getByRole("slider", { name: "MIX" });
    // jsdom lays nothing out: the track counts as 100 pixels long
    fireEvent.pointerDown(track, { button: 0, buttons: 1, pointerId: 1, clientX: 10, clientY: 0 });
    expect(sliderEvents("mix")).toEqual([]);
    fireEvent.pointerMove(track, { buttons: 1, pointerId: 1, clientX: 20, clientY: 0 });
    fireEvent.pointerMove(track, { buttons: 1, pointerId: 1, clientX: 60, clientY: 0, shiftKey: true });
    fireEvent.pointerUp(track, { buttons: 0, pointerId: 1 });
    const values = sliderEvents("mix").filter((e) => e.eventType === "valueChanged").map((e) => e.value!);
    // 0.6 and then 0.7 of the travel; the travel is the square root of the mix
    expect(values.map(Math.sqrt)).toEqual([expect.closeTo(0.6, 3), expect.closeTo(0.7, 3)]);
  });

  it("names itself and reads its value out as the readout does", async () => {
    render(<MixBar />);
    await settle();
    setFromHost("mix", 0.164);
    await settle();
    const track = screen.getByRole("slider", { name: "MIX" });
    expect(track.getAttribute("aria-valuetext")).toBe("40%");
    expect(track.tabIndex).toBe(0);
  });
});

function Gains() {
  const autoGain = useCoupling({
    ids: ["input_gain", "output_gain"],
    initiallyOn: true,
    request: "setAutoGainEnabled",
    rule: autoGainRule,
  });
  return (
    <>
      <GainControl id="input_gain" autoGain={autoGain} />
      <GainControl id="output_gain" autoGain={autoGain} />
    </>
  );
}

describe("a gain", () => {
  it("reads as the host reads it and takes a typed value through AUTO GAIN", async () => {
    render(<Gains />);
    await settle();
    const input = screen.getByRole("slider", { name: "INPUT" });
    expect(input.getAttribute("aria-valuetext")).toBe("0 dB");
    sentMessages().length = 0;
    fireEvent.click(screen.getAllByText("0 dB")[0]);
    const field = screen.getByRole("textbox") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "-6 dB" } });
    fireEvent.keyDown(field, { key: "Enter" });
    const last = (id: string) => sliderEvents(id).filter((e) => e.eventType === "valueChanged").at(-1)?.value;
    expect(last("input_gain")).toBeCloseTo(54 / 66, 6);
    // the sum of the two stays where it was
    expect(last("output_gain")).toBeCloseTo(2 * 0.909 - 54 / 66, 6);
    await settle();
    expect(screen.getByText("-6.0 dB")).toBeTruthy();
  });

  it("steps by the keys in its own travel, 0 dB at three quarters", async () => {
    render(<Gains />);
    await settle();
    sentMessages().length = 0;
    fireEvent.keyDown(screen.getByRole("slider", { name: "OUTPUT" }), { key: "End" });
    expect(sliderEvents("output_gain").filter((e) => e.eventType === "valueChanged")[0].value).toBe(1);
  });
});

describe("a control's menu", () => {
  it("asks the editor for the host's menu, and shows the page's own where there is none", async () => {
    const uninstall = installParameterMenus();
    try {
      render(
        <>
          <Knob id="drive" size="small" x={100} y={100} />
          <ParameterMenu designHeight={494} />
        </>,
      );
      await settle();
      setFromHost("drive", 0.7);
      await settle();
      sentMessages().length = 0;
      fireEvent.contextMenu(screen.getByRole("slider"), { clientX: 120, clientY: 140 });
      expect(sentMessages()).toContainEqual({ eventId: "showParameterMenu", payload: { id: "drive", x: 120, y: 140 } });
      await settle();
      const items = screen.getAllByRole("menuitem").map((i) => i.textContent);
      expect(items).toEqual(["RESET TO DEFAULT", "TYPE A VALUE"]);
      fireEvent.click(screen.getByRole("menuitem", { name: "RESET TO DEFAULT" }));
      expect(sliderEvents("drive")).toEqual(oneGesture(0.2));
      expect(screen.queryByRole("menu")).toBeNull();

      fireEvent.contextMenu(screen.getByRole("slider"), { clientX: 120, clientY: 140 });
      await settle();
      fireEvent.click(screen.getByRole("menuitem", { name: "TYPE A VALUE" }));
      await settle();
      expect(screen.getByRole("textbox")).toBeTruthy();
    } finally {
      uninstall();
    }
  });
});
