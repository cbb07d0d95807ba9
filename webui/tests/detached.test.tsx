import { act } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";

// No editor: the page is open in an ordinary browser.
let boot: typeof import("../src/boot");
let params: typeof import("../src/bridge/parameterHandles");

beforeAll(async () => {
  boot = await import("../src/boot");
  params = await import("../src/bridge/parameterHandles");
});

describe("detached mode", () => {
  it("knows it has no editor and shows the default section order", async () => {
    expect(params.isDetached()).toBe(true);
    const uninstall = boot.installPage();
    const root = document.createElement("div");
    document.body.appendChild(root);
    const app = boot.mountApp(root);
    await act(() => new Promise((r) => setTimeout(r, 20)));

    expect(params.param("shimmer_path").normalised()).toBe(1);
    expect(params.param("char_pos").normalised()).toBe(0);
    const slots = Object.fromEntries(
      [...root.querySelectorAll<HTMLElement>("[data-section]")].map((s) => [s.dataset.section, s.dataset.slot]),
    );
    expect(slots).toEqual({ character: "0", shimmer: "1", reverb: "2" });

    act(() => app.unmount());
    uninstall();
  });

  it("keeps values set by the page in the page and tells its listeners", () => {
    const mix = params.param("mix");
    let heard = 0;
    const stop = mix.subscribe(() => heard++);
    mix.setNormalised(0.5);
    stop();
    expect(mix.normalised()).toBeCloseTo(0.5, 9);
    expect(heard).toBe(1);
  });
});
