import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_INITIALISATION, installEditorStandIn, sentMessages } from "./editorStandIn";
import parameters from "../src/params/parameters.json";

const w = window as unknown as Record<string, unknown>;
const shown = () => sentMessages().filter((m) => m.eventId === "metersShown").length;
const frame = (outRms: number) =>
  (w.__JUCE__ as { backend: { emitByBackend: (id: string, json: string) => void } }).backend.emitByBackend(
    "meters",
    JSON.stringify({ inRms: 0, outRms, bass: 0, mid: 0, high: 0 }),
  );

// The editor sends the next frame only once the page says it took the last
// one in, after that frame had its chance to paint.
describe("the meters feed's pace", () => {
  beforeEach(() => {
    vi.resetModules();
    vi.useFakeTimers({ toFake: ["requestAnimationFrame"] });
    installEditorStandIn({ parameters, initialisation: DEFAULT_INITIALISATION });
  });
  afterEach(() => {
    vi.useRealTimers();
    delete w.__JUCE__;
  });

  it("says it listens when first read, then confirms each frame after a paint", async () => {
    const feed = await import("../src/levels/metersFeed");
    expect(shown()).toBe(0);
    feed.latestMeters();
    expect(shown()).toBe(1);

    const woken = vi.fn();
    feed.onNewMeters(woken);
    frame(0.5);
    expect(feed.latestMeters().outRms).toBe(0.5);
    expect(woken).toHaveBeenCalledTimes(1);
    expect(shown()).toBe(1);
    vi.advanceTimersToNextFrame();
    expect(shown()).toBe(2);
  });

  it("stops waking a reader that stopped listening", async () => {
    const feed = await import("../src/levels/metersFeed");
    const woken = vi.fn();
    const stop = feed.onNewMeters(woken);
    stop();
    frame(0.2);
    expect(woken).not.toHaveBeenCalled();
  });
});
