// Every control by mouse, wheel and keyboard in Chromium, as the host sees
// it through the stand-in editor: what the page sends.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, pageSettled, screenshotPath, useBrowserSession, waitForSent, withPage, type OpenedPage, type Sent } from "./harness";

const session = useBrowserSession();

// The editor as it opens with the advanced panel open, in a window its size.
const ADVANCED_OPEN = { designHeight: 794, standIn: { initialisation: { advancedOpen: true } } };

type SliderEvent = { eventType: string; value?: number };
const sliderEvents = (sent: Sent, id: string): SliderEvent[] =>
  sent
    .filter((m) => m.eventId === `__juce__slider${id}`)
    .map((m) => m.payload as SliderEvent)
    .filter((e) => e.eventType !== "requestInitialUpdate");
const valuesOf = (sent: Sent, id: string) =>
  sliderEvents(sent, id)
    .filter((e) => e.eventType === "valueChanged")
    .map((e) => e.value!);

async function boxOf(page: Page, selector: string) {
  const box = await page.locator(selector).first().boundingBox();
  if (box === null) throw new Error(`${selector} is not on screen`);
  return { ...box, cx: box.x + box.width / 2, cy: box.y + box.height / 2 };
}

// The page as the editor opens it, its start-up requests sent, and the sent
// record cleared so a test sees only what it caused.
async function ready(p: OpenedPage) {
  await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
  await p.page.waitForFunction(() =>
    [...document.querySelectorAll(".knob-readout")].some((e) => e.textContent === "20%"),
  );
  await p.page.evaluate(() => ((window as unknown as { __sent: unknown[] }).__sent.length = 0));
}

const setFromHost = (p: OpenedPage, id: string, value: number) =>
  p.page.evaluate(
    ([i, v]) => (window as unknown as { __setParameter: (id: string, v: number) => void }).__setParameter(i, v),
    [id, value] as const,
  );

// The three kinds of value control, each by a selector for its surface, the
// parameter, and how its travel maps to the value the host gets.
const CONTROLS = [
  { name: "knob", selector: '.rotary-knob[aria-label="DRIVE"]', id: "drive", start: 0.5, travel: (v: number) => v },
  { name: "mix bar", selector: ".mix-track-hit", id: "mix", start: 0.25, travel: (v: number) => Math.sqrt(v) },
  {
    name: "gain fader",
    selector: '.gain-slider[aria-label="INPUT"]',
    id: "input_gain",
    start: 0.606, // two thirds of the way to 0 dB: half of the travel
    travel: (v: number) => (v <= 0.909 ? (v / 0.909) * 0.75 : 0.75 + ((v - 0.909) / 0.091) * 0.25),
  },
] as const;

describe.each(CONTROLS)("the $name", (control) => {
  const open = () => openPage(session.browser, session.url, { standIn: {} });
  const positionsSent = (sent: Sent) => valuesOf(sent, control.id).map(control.travel);
  // The pointer on the control, away from where its value is shown.
  const pressPoint = async (page: Page) => {
    const b = await boxOf(page, control.selector);
    return control.name === "mix bar" ? { x: b.x + b.width * 0.9, y: b.cy } : { x: b.cx, y: b.y + b.height * 0.9 };
  };

  it("sends nothing for a click, wherever it lands: a click never jumps the value", async () => {
    await withPage(open(), async (p) => {
      await ready(p);
      await setFromHost(p, control.id, control.start);
      const { x, y } = await pressPoint(p.page);
      await p.page.mouse.click(x, y);
      await pageSettled(p);
      expect(sliderEvents(await p.sent(), control.id)).toEqual([]);
    });
  });

  it("moves by the drag alone, from where it was; a quarter as far with Shift", async () => {
    await withPage(open(), async (p) => {
      await ready(p);
      await setFromHost(p, control.id, control.start);
      const { x, y } = await pressPoint(p.page);
      const along = (d: number) => (control.name === "mix bar" ? { x: x + d, y } : { x, y: y - d });
      const b = await boxOf(p.page, control.selector);
      const length = control.name === "knob" ? 200 : control.name === "mix bar" ? b.width : b.height;

      await p.page.mouse.move(x, y);
      await p.page.mouse.down();
      for (let d = 4; d <= 20; d += 4) await p.page.mouse.move(along(d).x, along(d).y);
      await p.page.keyboard.down("Shift");
      for (let d = 24; d <= 40; d += 4) await p.page.mouse.move(along(d).x, along(d).y);
      await p.page.keyboard.up("Shift");
      await p.page.mouse.up();
      const sent = await waitForSent(
        p,
        (s) => sliderEvents(s, control.id).some((e) => e.eventType === "sliderDragEnded"),
        "the drag's end",
      );
      const events = sliderEvents(sent, control.id);
      expect(events[0].eventType).toBe("sliderDragStarted");
      const moved = positionsSent(sent).at(-1)! - 0.5;
      // 20 plain pixels, then 20 fine ones
      expect(moved).toBeCloseTo((20 + 20 / 4) / length, 2);
    });
  });

  // [wheel, Shift, change of the travel]
  it.each([
    [-100, false, 0.01],
    [100, false, -0.01],
    [-100, true, 0.002],
  ])("wheel %s (Shift %s) moves its travel by %s in one gesture", async (deltaY, shift, change) => {
    await withPage(open(), async (p) => {
      await ready(p);
      await setFromHost(p, control.id, control.start);
      const { x, y } = await pressPoint(p.page);
      await p.page.mouse.move(x, y);
      if (shift) await p.page.keyboard.down("Shift");
      await p.page.mouse.wheel(0, deltaY);
      if (shift) await p.page.keyboard.up("Shift");
      const sent = await waitForSent(p, (s) => sliderEvents(s, control.id).length >= 3, "the wheel's change");
      expect(sliderEvents(sent, control.id).map((e) => e.eventType)).toEqual([
        "sliderDragStarted",
        "valueChanged",
        "sliderDragEnded",
      ]);
      expect(positionsSent(sent)[0] - 0.5).toBeCloseTo(change, 3);
    });
  });

  it.each(["double-click", "Ctrl-click"])("resets to the default on a %s", async (how) => {
    await withPage(open(), async (p) => {
      await ready(p);
      await setFromHost(p, control.id, 0.8);
      const { x, y } = await pressPoint(p.page);
      if (how === "double-click") await p.page.mouse.dblclick(x, y);
      else {
        await p.page.keyboard.down("Control");
        await p.page.mouse.click(x, y);
        await p.page.keyboard.up("Control");
      }
      const sent = await waitForSent(p, (s) => valuesOf(s, control.id).length > 0, "the reset");
      const defaults: Record<string, number> = { drive: 0.2, mix: 0.164, input_gain: 0.909 };
      expect(valuesOf(sent, control.id).at(-1)).toBeCloseTo(defaults[control.id], 3);
    });
  });

  // [key, Shift, change of the travel]
  it.each([
    ["ArrowUp", false, 0.01],
    ["ArrowRight", false, 0.01],
    ["ArrowDown", false, -0.01],
    ["ArrowLeft", false, -0.01],
    ["ArrowUp", true, 0.001],
    ["PageUp", false, 0.1],
    ["PageDown", false, -0.1],
    ["Home", false, -0.5],
    ["End", false, 0.5],
  ])("%s (Shift %s) moves its travel by %s in one gesture", async (key, shift, change) => {
    await withPage(open(), async (p) => {
      await ready(p);
      await setFromHost(p, control.id, control.start);
      await p.page.focus(control.selector);
      await p.page.keyboard.press(shift ? `Shift+${key}` : key);
      const sent = await waitForSent(p, (s) => sliderEvents(s, control.id).length >= 3, "the key's change");
      expect(sliderEvents(sent, control.id).length).toBe(3);
      expect(positionsSent(sent)[0] - 0.5).toBeCloseTo(change, 2);
      // the page used the key: it stays here, and the control keeps the focus
      expect(sent.filter((m) => m.eventId === "releaseKeyboardToHost")).toEqual([]);
      expect(await p.page.evaluate((s) => document.activeElement === document.querySelector(s), control.selector)).toBe(
        true,
      );
    });
  });
});

describe("typing into readouts", () => {
  // [readout's text, typed, parameter, value the host gets (to its step)]
  it.each([
    ["80 Hz", "120.5 Hz", "hpf_freq", 120.5],
    ["4.0 kHz", "600.0", "lpf_freq", 600],
    ["4.0 kHz", "12.5", "lpf_freq", 12500],
    ["4.0s", "500 ms", "expanse", 0.5],
    ["40%", "15", "mix", 0.023],
    ["0 dB", "-6 dB", "input_gain", 54 / 66],
    ["0 dB", "-1.0 dB", "tilt_eq", -1],
    ["0.25 Hz", "1 Hz", "wow_rate", 0.4],
  ])("%s, typed over with %j, sets %s to %s", async (shown, typed, id, value) => {
    await withPage(
      openPage(session.browser, session.url, ADVANCED_OPEN),
      async (p) => {
        await ready(p);
        const readout = p.page.locator(`[data-param="${id}"] .knob-value, [data-param="${id}"].knob .knob-value`);
        await expect.poll(() => readout.first().textContent()).toBe(shown);
        await readout.first().click();
        await p.page.keyboard.type(typed);
        await p.page.keyboard.press("Enter");
        const sent = await waitForSent(p, (s) => valuesOf(s, id).length > 0, "the typed value");
        const step = id === "hpf_freq" || id === "lpf_freq" ? 0.5 : 0.0005;
        expect(Math.abs(valuesOf(sent, id)[0] - value)).toBeLessThanOrEqual(step);
      },
    );
  });
});

describe("the keyboard", () => {
  it("reaches every control with Tab in reading order, and shows where it is", async () => {
    await withPage(
      openPage(session.browser, session.url, ADVANCED_OPEN),
      async (p) => {
        await ready(p);
        const names: string[] = [];
        for (let i = 0; i < 40; i++) {
          await p.page.keyboard.press("Tab");
          const name = await p.page.evaluate(() => {
            const e = document.activeElement as HTMLElement | null;
            if (e === null || e === document.body) return "";
            return e.getAttribute("aria-label") ?? e.textContent?.trim() ?? e.tagName;
          });
          if (names.includes(name) || name === "") break;
          names.push(name);
        }
        expect(names).toEqual([
          "Previous preset",
          "Default",
          "Next preset",
          // Undo and redo are disabled with nothing to undo, so Tab passes them.
          "Compare: A in use, switch to B",
          "Copy A to B",
          "About VELMORA",
          "INPUT",
          "DRIVE",
          "DEREZ",
          "DREAM",
          "FEEDBACK",
          "ASCEND",
          "DESCEND",
          "Link ascend and descend",
          "MOD DEPTH",
          "DIMENSION",
          "EXPANSE",
          "OUTPUT",
          "MIX",
          "AUTO GAIN",
          "Close Advanced panel",
          "HPF",
          "LPF",
          "FILTER → EFFECTS",
          "TILT EQ",
          "DIFFUSION",
          "DUCKING",
          "VELMORA emblem",
          "DAMPING",
          "MOD RATE",
          "HIGH QUALITY",
          "TRUE PEAK",
          "DREAM HISS",
          "DREAM MOD",
          "SIGNAL FLOW",
          "DREAM → MIX",
          "DREAM RATE",
        ]);

        // The focus ring is drawn on the knob that has the focus.
        await p.page.focus('.rotary-knob[aria-label="EXPANSE"]');
        await p.page.keyboard.press("Shift+Tab");
        await p.page.keyboard.press("Tab");
        const outline = await p.page.$eval('.rotary-knob[aria-label="EXPANSE"]', (e) => getComputedStyle(e).outlineStyle);
        expect(outline).toBe("solid");
        await p.page.screenshot({ path: screenshotPath("focus-ring-1000.png") });

        // A pointer press hides it again.
        await p.page.mouse.click(5, 480);
        expect(await p.page.evaluate(() => document.documentElement.classList.contains("keyboard-mode"))).toBe(false);
      },
    );
  });

  it("hands a key it has no use for on to the host, with the keyboard", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await ready(p);
      await p.page.focus('.rotary-knob[aria-label="DRIVE"]');
      await p.page.keyboard.press("Control+s");
      await p.page.keyboard.press(" ");
      const sent = await waitForSent(
        p,
        (s) => s.filter((m) => m.eventId === "releaseKeyboardToHost" && (m.payload as { key?: unknown }).key).length >= 2,
        "the keys for the host",
      );
      const keys = sent
        .filter((m) => m.eventId === "releaseKeyboardToHost")
        .map((m) => (m.payload as { key?: { key: string; ctrl: boolean } }).key)
        .filter((k) => k !== undefined);
      expect(keys).toEqual([
        expect.objectContaining({ key: "s", ctrl: true }),
        expect.objectContaining({ key: " ", ctrl: false }),
      ]);
      expect(sliderEvents(sent, "drive")).toEqual([]);
      expect(await p.page.evaluate(() => document.activeElement === document.body)).toBe(true);
    });
  });

  it("opens a focused control's text field with Enter", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await ready(p);
      await p.page.focus('.rotary-knob[aria-label="EXPANSE"]');
      await p.page.keyboard.press("Enter");
      await p.page.keyboard.type("7s");
      await p.page.keyboard.press("Enter");
      const sent = await waitForSent(p, (s) => valuesOf(s, "expanse").length > 0, "the typed value");
      expect(valuesOf(sent, "expanse")[0]).toBeCloseTo(7, 2);
      expect(await p.page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("EXPANSE");
    });
  });

  it("walks the preset list with the arrows and loads with Enter", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await ready(p);
      await p.page.focus(".preset-name");
      await p.page.keyboard.press("ArrowDown");
      await p.page.waitForSelector(".preset-list");
      // Default is at the top level; the folders follow it in the left column.
      for (const key of ["ArrowDown", "ArrowRight", "ArrowDown", "Enter"]) await p.page.keyboard.press(key);
      const sent = await waitForSent(p, (s) => s.some((m) => m.eventId === "loadPreset"), "loadPreset");
      expect(sent.filter((m) => m.eventId === "loadPreset")).toEqual([{ eventId: "loadPreset", payload: 2 }]);
      await p.page.waitForSelector(".preset-list", { state: "detached" });
      expect(await p.page.evaluate(() => document.activeElement?.classList.contains("preset-name"))).toBe(true);
    });
  });
});

describe("screen readers", () => {
  it("find every value control as a named slider that reads its value as shown", async () => {
    await withPage(
      openPage(session.browser, session.url, ADVANCED_OPEN),
      async (p) => {
        await ready(p);
        const sliders = await p.page.$$eval('[role="slider"]', (els) =>
          els.map((e) => {
            const control = e.closest("[data-param]") as HTMLElement;
            const readout = control?.querySelector(".knob-value")?.textContent ?? null;
            return {
              label: e.getAttribute("aria-label"),
              text: e.getAttribute("aria-valuetext"),
              readout,
              focusable: (e as HTMLElement).tabIndex === 0,
            };
          }),
        );
        expect(sliders.length).toBe(22); // 19 knobs, the mix bar and the two gains
        for (const s of sliders) {
          expect(s.label).toBeTruthy();
          expect(s.focusable).toBe(true);
          if (s.readout !== null) expect(s.text, s.label!).toBe(s.readout);
        }
        const expanse = sliders.find((s) => s.label === "EXPANSE")!;
        expect(expanse.text).toBe("4.0s");
      },
    );
  });
});

describe("a control's menu", () => {
  it("asks the editor for the host's menu, and with none shows its own: reset, or type a value", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await ready(p);
      await setFromHost(p, "dream", 0.9);
      const b = await boxOf(p.page, '.rotary-knob[aria-label="DREAM"]');
      await p.page.mouse.click(b.cx, b.cy, { button: "right" });
      const sent = await waitForSent(p, (s) => s.some((m) => m.eventId === "showParameterMenu"), "the request");
      const asked = sent.find((m) => m.eventId === "showParameterMenu")!.payload as { id: string; x: number; y: number };
      expect(asked.id).toBe("dream");
      expect(Math.abs(asked.x - b.cx)).toBeLessThanOrEqual(1);
      expect(Math.abs(asked.y - b.cy)).toBeLessThanOrEqual(1);
      await p.page.waitForSelector(".parameter-menu");
      await p.page.screenshot({ path: screenshotPath("parameter-menu.png") });
      await p.page.keyboard.press("Enter"); // the first entry has the focus
      const reset = await waitForSent(p, (s) => valuesOf(s, "dream").length > 0, "the reset");
      expect(valuesOf(reset, "dream")[0]).toBeCloseTo(0.304, 3);
      await p.page.waitForSelector(".parameter-menu", { state: "detached" });

      await p.page.mouse.click(b.cx, b.cy, { button: "right" });
      await p.page.click('.parameter-menu-item >> text="TYPE A VALUE"');
      await p.page.waitForSelector(".knob-value-field");
      expect(await p.page.evaluate(() => document.activeElement?.classList.contains("knob-value-field"))).toBe(true);
    });
  });

  it("is the page's own in an ordinary browser", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: null }), async (p) => {
      const b = await boxOf(p.page, ".mix-track-hit");
      await p.page.mouse.click(b.cx, b.cy, { button: "right" });
      await p.page.waitForSelector(".parameter-menu");
      expect(await p.page.locator(".parameter-menu-title").textContent()).toContain("MIX");
    });
  });
});

describe("the advanced panel", () => {
  it("shows Dream Rate and Dream Path, so what a preset set there can be seen and undone", async () => {
    await withPage(
      openPage(session.browser, session.url, ADVANCED_OPEN),
      async (p) => {
        await ready(p);
        await setFromHost(p, "wow_rate", 0.4);
        await setFromHost(p, "dream_path", 1);
        await expect
          .poll(() => p.page.locator('[data-param="wow_rate"] .knob-value').textContent())
          .toBe("1.00 Hz");
        const active = p.page.locator('[data-param="dream_path"] .path-option.is-active');
        await expect.poll(() => active.getAttribute("aria-label")).toBe("MIX → DREAM");
        await p.page.click('[data-param="dream_path"] .path-option[aria-label="DREAM → MIX"]');
        const sent = await waitForSent(p, (s) => valuesOf(s, "dream_path").length > 0, "the switch");
        expect(valuesOf(sent, "dream_path")).toEqual([0]);
      },
    );
  });
});

describe("at every size", () => {
  it.each([650, 1000, 2000])("keeps its readouts legible and looks finished at %s wide (screenshot)", async (width) => {
    await withPage(
      openPage(session.browser, session.url, { width, ...ADVANCED_OPEN }),
      async (p) => {
        await ready(p);
        await p.page.waitForFunction(() => document.querySelector<HTMLImageElement>(".backdrop-picture")?.complete);
        // Each readout's font size on screen, in CSS pixels: its own size
        // in design units times the stage's scale.
        const sizes = await p.page.$$eval(".knob-value", (els) => {
          const stage = document.querySelector(".stage-content") as HTMLElement;
          const scale = stage.getBoundingClientRect().width / 1000;
          return els.map((e) => ({ text: e.textContent, px: parseFloat(getComputedStyle(e).fontSize) * scale }));
        });
        expect(sizes.length).toBe(22);
        for (const s of sizes) expect(s.px, s.text!).toBeGreaterThanOrEqual(9.99);
        await p.page.screenshot({ path: screenshotPath(`advanced-panel-${width}.png`) });
        expect(p.errors).toEqual([]);
      },
    );
  });

  it("leaves the moving glow out when the user asks for less motion", async () => {
    await withPage(
      openPage(session.browser, session.url, { standIn: {}, query: "?glow=on" }),
      async (p) => {
        await ready(p);
        expect(await p.page.locator(".nebula-canvas").count()).toBe(1);
        await p.page.emulateMedia({ reducedMotion: "reduce" });
        await p.page.waitForSelector(".nebula-canvas", { state: "detached" });
        await p.page.emulateMedia({ reducedMotion: "no-preference" });
        await p.page.waitForSelector(".nebula-canvas");
      },
    );
  });
});
