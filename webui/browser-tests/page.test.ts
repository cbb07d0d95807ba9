import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, pageSettled, screenshotPath, useBrowserSession, waitForSent, withPage, type Sent } from "./harness";

const session = useBrowserSession();

const requests = (sent: Sent) => sent.filter((m) => !m.eventId.startsWith("__juce__"));
const sliderEvents = (sent: Sent, id: string) =>
  sent
    .filter((m) => m.eventId === `__juce__slider${id}`)
    .map((m) => m.payload as { eventType: string; value?: number })
    .filter((e) => e.eventType !== "requestInitialUpdate");

async function centreOf(page: Page, selector: string) {
  const box = await page.locator(selector).first().boundingBox();
  if (box === null) throw new Error(`${selector} is not on screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

describe("in an ordinary browser (detached)", () => {
  it("renders with no errors, the default section order, and opens links in a new window", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: null }), async ({ page, errors }) => {
      const slots = await page.$$eval("[data-section]", (els) =>
        Object.fromEntries(els.map((e) => [(e as HTMLElement).dataset.section, (e as HTMLElement).dataset.slot])),
      );
      expect(slots).toEqual({ character: "0", shimmer: "1", reverb: "2" });
      expect(await page.locator(".knob").count()).toBe(9);

      // Record what the page asks the browser to open (there is no network here).
      await page.evaluate(() => {
        const opened: unknown[] = [];
        (window as unknown as { __opened: unknown[] }).__opened = opened;
        window.open = (...args: unknown[]) => {
          opened.push(args);
          return null;
        };
      });
      await page.click(".header-logo");
      await page.click(".about-link >> nth=0");
      expect(await page.evaluate(() => (window as unknown as { __opened: unknown[] }).__opened)).toEqual([
        ["https://velmora.audio/", "_blank", "noopener"],
      ]);
      expect(errors).toEqual([]);
    });
  });
});

describe("its content security policy", () => {
  it("is in the entry document, lets the page run without a violation, and stops code the page did not ship", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async ({ page, errors }) => {
      expect(await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content")).toContain("default-src 'self'");
      expect(errors).toEqual([]);

      const outcome = await page.evaluate(async () => {
        const w = window as unknown as { __injected?: boolean };
        const script = document.createElement("script");
        script.textContent = "window.__injected = true";
        document.head.append(script);
        // The same server under another name: another origin, which only the policy stops.
        const elsewhere = location.href.replace("127.0.0.1", "localhost");
        const fetched = await fetch(elsewhere, { mode: "no-cors" }).then(
          () => "fetched",
          () => "refused",
        );
        const styled = document.createElement("div");
        styled.setAttribute("style", "width: 123px");
        document.body.append(styled);
        return { injectedScriptRan: w.__injected === true, fetched, styleAttribute: styled.style.width };
      });
      expect(outcome).toEqual({ injectedScriptRan: false, fetched: "refused", styleAttribute: "" });
    });
  });
});

describe("when something goes wrong", () => {
  it("replaces the page with the error's stack, the latest error winning", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async ({ page }) => {
      await page.evaluate(() => {
        setTimeout(() => {
          throw new Error("first failure");
        }, 0);
        setTimeout(() => void Promise.reject(new Error("second failure")), 20);
      });
      await page.waitForFunction(() => document.querySelector(".boot-fatal")?.textContent?.includes("second failure"));
      const panel = await page.locator(".boot-fatal").innerText();
      expect(panel).toContain("Unhandled promise rejection");
      expect(panel).not.toContain("first failure");
      expect(await page.locator(".main-card").count()).toBe(0);
    });
  });
});

describe("with the editor", () => {
  it("renders with no errors and announces its pixel ratio, then its height", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      const sent = await waitForSent(p, (s) => requests(s).some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
      // (the meters' feed says when it listens, whenever the meters first draw)
      const start = requests(sent).filter((m) => m.eventId !== "releaseKeyboardToHost" && m.eventId !== "metersShown");
      expect(start.map((m) => m.eventId).slice(0, 2)).toEqual(["logDpr", "setEditorDesignHeight"]);
      expect(JSON.parse(start[0].payload as string)).toMatchObject({ dpr: 1, innerW: 1000, systemDpr: 1 });
      expect(start[1].payload).toBe(494);
      expect(p.errors).toEqual([]);
    });
  });

  it("starts tall when the advanced panel was open", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: { initialisation: { advancedOpen: true } } }), async (p) => {
      const sent = await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
      const heights = requests(sent).filter((m) => m.eventId === "setEditorDesignHeight");
      expect(heights[0].payload).toBe(794);
    });
  });

  it("sends a knob drag as drag start, values, drag end", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      const { x, y } = await centreOf(p.page, '.rotary-knob[aria-label="DRIVE"]');
      await p.page.mouse.move(x, y);
      await p.page.mouse.down();
      for (let dy = 5; dy <= 40; dy += 5) await p.page.mouse.move(x, y - dy);
      await p.page.mouse.up();
      const sent = await waitForSent(
        p,
        (s) => sliderEvents(s, "drive").some((e) => e.eventType === "sliderDragEnded"),
        "the drag's end",
      );
      const events = sliderEvents(sent, "drive");
      expect(events[0].eventType).toBe("sliderDragStarted");
      expect(events.at(-1)!.eventType).toBe("sliderDragEnded");
      const values = events.filter((e) => e.eventType === "valueChanged").map((e) => e.value!);
      expect(values.length).toBeGreaterThan(2);
      expect(values.at(-1)).toBeCloseTo(0.2 + 40 / 200, 2);
    });
  });

  it.each([
    [1000, 800],
    [2000, 1600],
  ])("at width %s a Shift-drag needs %s screen pixels for the whole travel", async (width, pixels) => {
    await withPage(openPage(session.browser, session.url, { width, standIn: {} }), async (p) => {
      const { x, y } = await centreOf(p.page, '.rotary-knob[aria-label="DESCEND"]');
      await p.page.mouse.move(x, y + 10);
      await p.page.keyboard.down("Shift");
      await p.page.mouse.down();
      const steps = 40;
      for (let i = 1; i <= steps; i++) await p.page.mouse.move(x, y + 10 - (pixels / 2) * (i / steps));
      const half = await waitForSent(p, (s) => sliderEvents(s, "descend").length > 0, "values");
      const middle = sliderEvents(half, "descend").filter((e) => e.eventType === "valueChanged").at(-1)!.value!;
      for (let i = 1; i <= steps; i++) await p.page.mouse.move(x, y + 10 - pixels / 2 - (pixels / 2) * (i / steps));
      await p.page.mouse.up();
      await p.page.keyboard.up("Shift");
      const sent = await waitForSent(
        p,
        (s) => sliderEvents(s, "descend").some((e) => e.eventType === "sliderDragEnded"),
        "the drag's end",
      );
      const last = sliderEvents(sent, "descend").filter((e) => e.eventType === "valueChanged").at(-1)!.value!;
      expect(middle).toBeCloseTo(0.5, 2);
      expect(last).toBeCloseTo(1, 3);
    });
  });

  it("moves Reverb to the far left and sends the new order; a 5-pixel drag sends nothing", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      const title = '[data-section="reverb"] .section-title';
      const { x, y } = await centreOf(p.page, title);

      await p.page.mouse.move(x, y);
      await p.page.mouse.down();
      await p.page.mouse.move(x - 5, y);
      await p.page.mouse.up();
      await pageSettled(p);
      expect(requests(await p.sent()).filter((m) => m.eventId === "setRackOrder")).toEqual([]);

      await p.page.mouse.move(x, y);
      await p.page.mouse.down();
      for (let dx = 10; dx <= 600; dx += 10) await p.page.mouse.move(x - dx, y);
      await p.page.mouse.up();
      const sent = await waitForSent(p, (s) => s.some((m) => m.eventId === "setRackOrder"), "setRackOrder");
      expect(requests(sent).filter((m) => m.eventId === "setRackOrder")).toEqual([
        { eventId: "setRackOrder", payload: { shimmerLoop: false, charPos: 1 } },
      ]);
      await p.page.waitForFunction(
        () => (document.querySelector('[data-section="reverb"]') as HTMLElement).dataset.slot === "0",
      );
    });
  });

  it("follows the advanced panel with the design height, and Escape closes what is on top", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      const heights = async () =>
        requests(await p.sent())
          .filter((m) => m.eventId === "setEditorDesignHeight")
          .map((m) => m.payload);
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");

      await p.page.click(".advanced-button");
      await waitForSent(p, (s) => s.filter((m) => m.eventId === "setEditorDesignHeight").length === 2, "794");
      expect(await heights()).toEqual([494, 794]);

      // With the About pop-up over it, Escape closes the pop-up first.
      await p.page.click(".header-logo");
      await p.page.keyboard.press("Escape");
      await p.page.waitForSelector(".about-panel", { state: "detached" });
      expect(await heights()).toEqual([494, 794]);

      await p.page.keyboard.press("Escape");
      await waitForSent(p, (s) => s.filter((m) => m.eventId === "setEditorDesignHeight").length === 3, "494");
      expect(await heights()).toEqual([494, 794, 494]);
    });
  });

  it("never presses a focused button with Space, and never zooms", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
      await p.page.focus(".advanced-button");
      await p.page.keyboard.press("Space");
      await p.page.keyboard.press("Control+Equal");
      await pageSettled(p);
      const heights = requests(await p.sent()).filter((m) => m.eventId === "setEditorDesignHeight");
      expect(heights.map((m) => m.payload)).toEqual([494]);
      expect(await p.page.evaluate(() => document.activeElement === document.body)).toBe(true);

      const prevented = await p.page.evaluate(() => {
        const wheel = new WheelEvent("wheel", { ctrlKey: true, deltaY: -100, cancelable: true, bubbles: true });
        const menu = new MouseEvent("contextmenu", { cancelable: true, bubbles: true });
        document.body.dispatchEvent(wheel);
        document.body.dispatchEvent(menu);
        return [wheel.defaultPrevented, menu.defaultPrevented];
      });
      expect(prevented).toEqual([true, true]);
    });
  });

  it("hands the keyboard back when idle, but not while a value is being typed", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      const releases = async () => (await p.sent()).filter((m) => m.eventId === "releaseKeyboardToHost").length;
      await waitForSent(p, (s) => s.some((m) => m.eventId === "releaseKeyboardToHost"), "the first release");
      const before = await releases();

      await p.page.click('.knob-readout >> text="4.0s"');
      await p.page.waitForSelector(".knob-value-field");
      // The open field asks for the keyboard back, wherever it went.
      await waitForSent(p, (s) => s.some((m) => m.eventId === "takeKeyboardFromHost"), "the field's request");
      await p.page.mouse.click(5, 480); // a click elsewhere ends the edit
      await waitForSent(p, (s) => s.filter((m) => m.eventId === "releaseKeyboardToHost").length > before, "a release");

      await p.page.click('.knob-readout >> text="4.0s"');
      const editing = await releases();
      const field = p.page.locator(".knob-value-field");
      await field.dispatchEvent("pointerdown");
      await field.dispatchEvent("pointerup");
      // past the page's own idle check after a click (60 ms on its clock)
      await pageSettled(p, 100);
      expect(await releases()).toBe(editing);
      await p.page.keyboard.press("Escape");
      await waitForSent(p, (s) => s.filter((m) => m.eventId === "releaseKeyboardToHost").length > editing, "release");
    });
  });

  it.each([650, 1000, 2000])("looks finished at width %s (screenshot)", async (width) => {
    await withPage(openPage(session.browser, session.url, { width, standIn: {} }), async (p) => {
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
      await p.page.waitForFunction(() => document.querySelector<HTMLImageElement>(".backdrop-picture")?.complete);
      const scaling = await p.page.$eval(".stage-content", (e) => (e as HTMLElement).dataset.scaling);
      expect(scaling).toBe("zoom"); // Chromium scales by zoom; WebKit below 1 by transform
      const box = await p.page.locator(".main-card").boundingBox();
      expect(box!.width).toBeCloseTo((931 * width) / 1000, 0);
      await p.page.screenshot({ path: screenshotPath(`main-panel-${width}.png`) });
      expect(p.errors).toEqual([]);
    });
  });
});
