import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, pageFrames, screenshotPath, useBrowserSession, waitForSent, withPage, type OpenedPage } from "./harness";

const session = useBrowserSession();

const fromEditor = (page: Page, id: string, payload: unknown) =>
  page.evaluate(([i, v]) => (window as unknown as { __fromEditor: (i: unknown, v: unknown) => void }).__fromEditor(i, v), [id, payload]);
const setParameter = (page: Page, id: string, value: number) =>
  page.evaluate(([i, v]) => (window as unknown as { __setParameter: (i: unknown, v: unknown) => void }).__setParameter(i, v), [id, value]);

// A steady loud feed: a falling spectrum, a bass hit twice a second.
async function feedLoudMeters(page: Page) {
  await page.evaluate(() => {
    let frame = 0;
    const send = (window as unknown as { __fromEditor: (i: string, v: unknown) => void }).__fromEditor;
    setInterval(() => {
      frame++;
      const spectrum = Array.from({ length: 60 }, (_, i) => Math.max(0, 0.95 - i / 65 + 0.08 * Math.sin(frame / 4 + i)));
      const bass = frame % 30 < 2 ? 0.95 : 0.2;
      send("meters", { inRms: 0.5, outRms: 0.6, inL: 0.5, inR: 0.45, outL: 0.62, outR: 0.58, bass, mid: 0.5, high: 0.6, spectrum });
    }, 16);
  });
}

async function canvasShot(page: Page): Promise<Buffer> {
  return page.locator(".nebula-canvas").screenshot();
}

describe("the level meters", () => {
  // Hit-testing follows the order of painting: with the meters and faders
  // made hit-testable for the check, what lies at a bar's centre is the bar,
  // not the main card, and the fader lies over the bar.
  it("are painted over the main card, with the gain faders over them", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await p.page.setViewportSize({ width: 1000, height: 494 });
      await fromEditor(p.page, "meters", { inRms: 0.5, outRms: 0.6, inL: 0.5, inR: 0.45, outL: 0.62, outR: 0.58, bass: 0.2, mid: 0.5, high: 0.6 });
      const bars = p.page.locator(".meter-bar");
      await expect.poll(() => bars.count()).toBe(4);
      // (set through the CSSOM: the page's policy refuses style sheets of ours)
      const topmost = (fadersToo: boolean) =>
        p.page.evaluate((faders) => {
          const lift = (selector: string, value: string) =>
            document.querySelectorAll<HTMLElement>(selector).forEach((e) => e.style.setProperty("pointer-events", value, "important"));
          lift(".level-meters, .meter-bar, .meter-fill", "auto");
          if (!faders) lift(".gain-slider, .gain-slider *", "none");
          const found = [...document.querySelectorAll(".meter-bar")].map((bar) => {
            const r = bar.getBoundingClientRect();
            const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height * 0.9);
            return at?.className ?? "nothing";
          });
          document.querySelectorAll<HTMLElement>(".level-meters, .level-meters *, .gain-slider, .gain-slider *").forEach((e) =>
            e.style.removeProperty("pointer-events"),
          );
          return found;
        }, fadersToo);
      // the bar, or its fill where the level has reached (hit-testing follows the fill's clip)
      expect((await topmost(false)).every((c) => c === "meter-bar" || c === "meter-fill")).toBe(true);
      expect((await topmost(true)).every((c) => c.includes("gain-slider"))).toBe(true);
      expect(p.errors).toEqual([]);
    });
  });
});

describe("the preset list", () => {
  const initialisation = {
    advancedOpen: true,
    presetNames: ["Default", "Big Cinema", "Scoring Stage", "Dark Room", "Cinque Terre"],
    presetFolders: ["", "Spaces", "Spaces", "Spaces / Dark", "Character"],
    presetIndex: 1,
  };

  it("opens, loads from the list, follows presetChanged, and Escape closes only the list", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: { initialisation } }), async (p) => {
      await p.page.setViewportSize({ width: 1000, height: 794 });
      await p.page.click(".preset-name");
      const presets = p.page.getByRole("listbox", { name: "Presets" });
      await expect.poll(() => presets.getByRole("option").allTextContents()).toEqual(["✓Big Cinema", "Scoring Stage"]);
      await p.page.screenshot({ path: screenshotPath("preset-list-open.png") });

      await fromEditor(p.page, "presetChanged", 2);
      await expect.poll(() => presets.getByRole("option").allTextContents()).toEqual(["Big Cinema", "✓Scoring Stage"]);

      await p.page.keyboard.press("Escape");
      await p.page.waitForSelector(".preset-list", { state: "detached" });
      expect(await p.page.locator(".advanced-card").count()).toBe(1);

      await p.page.click(".preset-name");
      await p.page.getByRole("option", { name: "Character" }).hover();
      await p.page.getByRole("option", { name: "Cinque Terre" }).click();
      const sent = await waitForSent(p, (s) => s.some((m) => m.eventId === "loadPreset"), "loadPreset");
      expect(sent.filter((m) => m.eventId === "loadPreset")).toEqual([{ eventId: "loadPreset", payload: 4 }]);
      await p.page.waitForSelector(".preset-list", { state: "detached" });
      expect(await p.page.locator(".preset-name").textContent()).toBe("Cinque Terre");
      expect(p.errors).toEqual([]);
    });
  });
});

describe("the advanced panel", () => {
  it("opens to the tall design and commits a signal-flow drag as one char_order change", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      await p.page.click(".advanced-button");
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight" && m.payload === 794), "794");
      await p.page.setViewportSize({ width: 1000, height: 794 });
      await p.page.waitForSelector(".advanced-card");

      await p.page.click(".signal-flow-button");
      const drive = p.page.locator('.signal-flow-word[data-stage="DRIVE"]');
      const box = (await drive.boundingBox())!;
      const y = box.y + box.height / 2;
      await p.page.mouse.move(box.x + box.width / 2, y);
      await p.page.mouse.down();
      for (let dx = 4; dx <= 120; dx += 4) await p.page.mouse.move(box.x + box.width / 2 + dx, y);
      await p.page.mouse.up();
      const sent = await waitForSent(
        p,
        (s) => s.some((m) => m.eventId === "__juce__sliderchar_order" && (m.payload as { eventType: string }).eventType === "sliderDragEnded"),
        "the char_order gesture",
      );
      const events = sent
        .filter((m) => m.eventId === "__juce__sliderchar_order")
        .map((m) => m.payload as { eventType: string; value?: number })
        .filter((e) => e.eventType !== "requestInitialUpdate");
      expect(events).toEqual([
        { eventType: "sliderDragStarted" },
        { eventType: "valueChanged", value: 3 },
        { eventType: "sliderDragEnded" },
      ]);
      await expect.poll(() => p.page.locator(".signal-flow-word").evaluateAll((ws) =>
        ws.map((w) => [(w as HTMLElement).dataset.stage, (w as HTMLElement).dataset.slot]))).toEqual([
        ["DRIVE", "2"],
        ["DREAM", "0"],
        ["DEREZ", "1"],
      ]);
      await p.page.screenshot({ path: screenshotPath("advanced-signal-flow.png") });
      await p.page.keyboard.press("Escape");
      await p.page.waitForSelector(".signal-flow-panel", { state: "detached" });
      expect(await p.page.locator(".advanced-card").count()).toBe(1);
      expect(p.errors).toEqual([]);
    });
  });
});

describe("the engine switches", () => {
  it("sit clear of the knobs, light when on and send their requests", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: { initialisation: { advancedOpen: true } } }), async (p) => {
      await p.page.setViewportSize({ width: 1000, height: 794 });
      await p.page.waitForSelector(".engine-switch");
      const switches = p.page.locator(".engine-switch");
      expect(await switches.allTextContents()).toEqual(["HIGH QUALITY", "TRUE PEAK"]);

      // Nothing covers a switch, and no knob's box meets one.
      const clear = await p.page.evaluate(() => {
        const boxes = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.getBoundingClientRect());
        const meets = (a: DOMRect, b: DOMRect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        const knobs = [...document.querySelectorAll(".advanced-panel [role=slider]")].map((e) => e.closest("div")!.getBoundingClientRect());
        return boxes(".engine-switch").every((s) => {
          const top = document.elementFromPoint(s.left + s.width / 2, s.top + s.height / 2);
          return top?.classList.contains("engine-switch") && !knobs.some((k) => meets(s, k));
        });
      });
      expect(clear).toBe(true);

      await p.page.click("text=HIGH QUALITY");
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setHighQuality" && m.payload === true), "setHighQuality");
      await expect.poll(() => switches.first().getAttribute("aria-pressed")).toBe("true");
      await p.page.screenshot({ path: screenshotPath("advanced-engine-switches.png") });
      expect(p.errors).toEqual([]);
    });
  });
});

describe("the background", () => {
  it("stays off by itself on a software GL, and the backdrop shows", async () => {
    await withPage(openPage(session.browser, session.url, { standIn: {} }), async (p) => {
      // the glow says why it stays off once it has chosen
      await expect.poll(() => p.logs.some((l) => l.startsWith("[NebulaBackground]")), { timeout: 20000 }).toBe(true);
      expect(await p.page.locator(".nebula-canvas").isVisible()).toBe(false);
      expect(await p.page.locator(".backdrop-picture").isVisible()).toBe(true);
      expect(p.errors).toEqual([]);
    });
  });

  // With the glow off, as in the plug-in's own web view, a page whose levels
  // stand still asks for no frames at all; a new frame of the feed wakes the
  // meters, which stop again once they show it, and each frame is confirmed.
  it("asks for no frames while the levels stand still", async () => {
    const countFrames = () => {
      const w = window as unknown as { __frames: number; __rawFrame: typeof requestAnimationFrame };
      w.__frames = 0;
      w.__rawFrame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => {
        w.__frames++;
        return w.__rawFrame(callback);
      };
    };
    await withPage(openPage(session.browser, session.url, { standIn: {}, before: countFrames }), async (p) => {
      const frames = () => p.page.evaluate(() => (window as unknown as { __frames: number }).__frames);
      // frames the browser paints, counted on the untouched clock
      const painted = (n: number) =>
        p.page.evaluate(
          (count) =>
            new Promise<void>((resolve) => {
              const raw = (window as unknown as { __rawFrame: typeof requestAnimationFrame }).__rawFrame;
              let left = count;
              const next = () => (--left <= 0 ? resolve() : raw(next));
              raw(next);
            }),
          n,
        );
      const stillFor = async (n: number) => {
        const before = await frames();
        await painted(n);
        return (await frames()) === before;
      };
      await expect.poll(() => stillFor(30), { timeout: 20000 }).toBe(true);

      await fromEditor(p.page, "meters", { inRms: 0.5, outRms: 0.6, inL: 0.5, inR: 0.45, outL: 0.62, outR: 0.58, bass: 0.2, mid: 0.5, high: 0.6 });
      await waitForSent(p, (sent) => sent.filter((m) => m.eventId === "metersShown").length >= 2, "the frame confirmed");
      const woken = await frames();
      await expect.poll(() => stillFor(30), { timeout: 20000 }).toBe(true);
      expect(await frames()).toBeGreaterThan(woken);
      expect(p.errors).toEqual([]);
    });
  });

  // Chromium here renders WebGL in software, where the glow stays off on its
  // own; "?glow=on" runs it all the same.
  it("draws without errors, keeps moving in silence, and stops while hidden", async () => {
    // Counts the glow's draw calls, so "stopped" is seen without comparing
    // pictures of a canvas the compositor may still be presenting.
    const countDraws = () => {
      const draw = WebGL2RenderingContext.prototype.drawArrays;
      (window as unknown as { __draws: number }).__draws = 0;
      WebGL2RenderingContext.prototype.drawArrays = function (this: WebGL2RenderingContext, ...args) {
        (window as unknown as { __draws: number }).__draws++;
        return draw.apply(this, args);
      };
    };
    const opened = openPage(session.browser, session.url, { standIn: {}, query: "?glow=on", before: countDraws });
    await withPage(opened, async (p) => {
      const draws = () => p.page.evaluate(() => (window as unknown as { __draws: number }).__draws);
      const setHidden = (hidden: boolean) =>
        p.page.evaluate((h) => {
          Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
          document.dispatchEvent(new Event("visibilitychange"));
        }, hidden);

      await p.page.waitForTimeout(400);
      const a = await canvasShot(p.page);
      // Generous limits: on a busy machine the software GL may take seconds
      // for a frame; a glow that never moves or never resumes still fails.
      await expect.poll(async () => !(await canvasShot(p.page)).equals(a), { timeout: 20000 }).toBe(true);

      await setHidden(true);
      const stopped = await draws();
      // the page keeps painting; a glow loop still running would draw in these
      await pageFrames(p, 40);
      expect(await draws()).toBe(stopped);

      await setHidden(false);
      await expect.poll(draws, { timeout: 20000 }).toBeGreaterThan(stopped);
      expect(p.errors).toEqual([]);
    });
  });

  // The page's own CPU (the renderer's busy time, from the browser's
  // performance metrics) over 10 s of a loud 60 Hz feed, with and without
  // the glow. Reported, not judged: the figure depends on the machine.
  async function pageCpu(p: OpenedPage, seconds: number): Promise<string> {
    const cdp = await p.page.context().newCDPSession(p.page);
    await cdp.send("Performance.enable");
    const metric = async () => {
      const { metrics } = await cdp.send("Performance.getMetrics");
      return Object.fromEntries(metrics.map((m: { name: string; value: number }) => [m.name, m.value]));
    };
    const before = await metric();
    await p.page.waitForTimeout(seconds * 1000);
    const after = await metric();
    const elapsed = after.Timestamp - before.Timestamp;
    return `${(((after.TaskDuration - before.TaskDuration) / elapsed) * 100).toFixed(1)} % of one core`;
  }

  it("reacts to a loud spectrum and to derez (screenshots); its cost is measured", async () => {
    const opened = openPage(session.browser, session.url, { standIn: { initialisation: { advancedOpen: true } }, query: "?glow=on" });
    await withPage(opened, async (p) => {
      await p.page.setViewportSize({ width: 1000, height: 794 });
      await feedLoudMeters(p.page);
      console.log(`page CPU, glow at 30 fps on software GL, loud feed: ${await pageCpu(p, 10)}`);
      await p.page.screenshot({ path: screenshotPath("background-loud.png") });

      await setParameter(p.page, "derez", 1);
      await p.page.waitForTimeout(1500);
      await p.page.screenshot({ path: screenshotPath("background-derez.png") });
      expect(p.errors).toEqual([]);
    });
    await withPage(openPage(session.browser, session.url, { standIn: { initialisation: { advancedOpen: true } } }), async (p) => {
      await p.page.setViewportSize({ width: 1000, height: 794 });
      await feedLoudMeters(p.page);
      console.log(`page CPU, glow off (as it chooses here), loud feed: ${await pageCpu(p, 10)}`);
    });
  });

  it("without WebGL 2 leaves the painted backdrop, logs one warning, and the page works", async () => {
    const context = await session.browser.newContext({ viewport: { width: 1000, height: 494 } });
    const page = await context.newPage();
    const warnings: string[] = [];
    const errors: string[] = [];
    page.on("console", (m) => {
      if (m.type() === "warning" && m.text().includes("[NebulaBackground]")) warnings.push(m.text());
      if (m.type() === "error") errors.push(m.text());
    });
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, type: string, ...rest: unknown[]) {
        if (type === "webgl2") return null;
        return (original as (...a: unknown[]) => unknown).call(this, type, ...rest);
      } as typeof original;
    });
    await page.goto(session.url + "?glow=on");
    await page.waitForSelector(".main-card");
    await expect.poll(() => warnings.length, { timeout: 20000 }).toBeGreaterThan(0);
    expect(warnings).toEqual(["[NebulaBackground] WebGL2 unavailable"]);
    expect(await page.locator(".backdrop-picture").isVisible()).toBe(true);
    await page.click(".advanced-button");
    await page.waitForSelector(".advanced-card");
    expect(errors).toEqual([]);
    await context.close();
  });
});
