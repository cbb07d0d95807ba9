import { useEffect, useRef } from "react";
import { param } from "../bridge/parameterHandles";
import { latestMeters } from "../levels/metersFeed";
import { currentStage } from "../stage/StageScale";
import { glowChoice, isSoftwareRenderer, isUncompositedWebView } from "./glowPolicy";
import { GRAPHICS, THROTTLED_FRAME_MS, frameScale, initialState, step } from "./nebulaModel";
import { createNebulaRenderer } from "./nebulaRenderer";

// The audio's glow over the painted backdrop: the spectrum stirs coloured
// dye that drifts on a noise flow. At most 30 frames a second, never more
// canvas pixels than screen pixels, and nothing at all while the page is
// hidden.
const GLOW_RESOLUTION = 0.5;

export function NebulaBackground() {
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const element = canvas.current;
    if (element === null) return;
    const choice = glowChoice(window.location.search);
    if (choice === "off" || (choice === "auto" && isUncompositedWebView(navigator.userAgent))) {
      if (choice === "auto") console.info("[NebulaBackground] off: this web view repaints the whole page for each frame");
      element.style.display = "none";
      return;
    }
    const renderer = createNebulaRenderer(element, (name) => choice === "on" || !isSoftwareRenderer(name));
    if (renderer === null) {
      element.style.display = "none";
      return;
    }

    const derez = param("derez");
    const started = performance.now();
    let state = initialState();
    let lastFrame: number | null = null;
    let frame = 0;
    let needsSize = true;

    const size = () => {
      const ratio = Math.min(window.devicePixelRatio || 1, GRAPHICS.pixelRatioCap);
      const rect = element.getBoundingClientRect();
      const f = currentStage.correction;
      // Screen pixels, at most one per design unit, then half of that in
      // each direction: the glow is soft and its dither cells are two
      // pixels, so the picture is the same while the engine (often a
      // software one) fills and composites a quarter of the pixels.
      const width = Math.min(rect.width * f * ratio, element.offsetWidth) * GLOW_RESOLUTION;
      const height = Math.min(rect.height * f * ratio, element.offsetHeight) * GLOW_RESOLUTION;
      const cellScreenPixels = Math.max(2, Math.round(2 * ratio));
      renderer.resize(Math.round(width), Math.round(height), Math.max(1, cellScreenPixels * GLOW_RESOLUTION));
      needsSize = false;
    };

    const tick = (now: number) => {
      frame = window.requestAnimationFrame(tick);
      if (lastFrame !== null && now - lastFrame < THROTTLED_FRAME_MS - 1) return;
      const k = frameScale(lastFrame === null ? null : now - lastFrame);
      lastFrame = now;
      if (needsSize) size();
      state = step(state, latestMeters(), derez.normalised(), k, Math.random);
      renderer.draw(state, (now - started) / 1000, k);
    };

    const start = () => {
      lastFrame = null;
      needsSize = true;
      frame = window.requestAnimationFrame(tick);
    };
    const stop = () => window.cancelAnimationFrame(frame);
    const onVisibility = () => (document.hidden ? stop() : start());
    const onResize = () => {
      needsSize = true;
    };

    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("resize", onResize);
    if (!document.hidden) start();
    return () => {
      stop();
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("resize", onResize);
      renderer.release();
    };
  }, []);

  return <canvas ref={canvas} className="nebula-canvas" aria-hidden="true" />;
}
