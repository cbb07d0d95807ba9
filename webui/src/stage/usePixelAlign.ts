import { useEffect, type RefObject } from "react";
import { currentStage, isWebKitEngine } from "./StageScale";

// Thin bars and lines drawn at fractional positions blur across two device
// pixels. Outside WebKit (whose scaling keeps them sharp) each one is nudged
// onto a device-pixel boundary and given a whole number of device pixels of
// width, after every resize, once it has appeared and once resizing stops.
export function usePixelAlign(elements: RefObject<(HTMLElement | null)[]>): void {
  useEffect(() => {
    if (isWebKitEngine(navigator.userAgent)) return;
    const timers: number[] = [];

    const align = () => {
      const dpr = window.devicePixelRatio || 1;
      const { scale, correction } = currentStage;
      const unitsPerDevicePixel = 1 / (dpr * scale);
      for (const el of elements.current ?? []) {
        if (el === null) continue;
        el.style.translate = "";
        el.style.removeProperty("--aligned-width");
        const r = el.getBoundingClientRect();
        const left = r.left * correction * dpr;
        const width = r.width * correction * dpr;
        const shift = (Math.round(left) - left) * unitsPerDevicePixel;
        const alignedWidth = Math.max(1, Math.round(width)) * unitsPerDevicePixel;
        el.style.translate = `${shift}px 0`;
        el.style.setProperty("--aligned-width", `${alignedWidth}px`);
      }
    };

    const schedule = (delay: number) => timers.push(window.setTimeout(align, delay));
    let settle: number | undefined;
    const onResize = () => {
      align();
      window.clearTimeout(settle);
      settle = window.setTimeout(align, 400);
    };
    schedule(0);
    schedule(350);
    window.addEventListener("resize", onResize);
    return () => {
      timers.forEach((t) => window.clearTimeout(t));
      window.clearTimeout(settle);
      window.removeEventListener("resize", onResize);
    };
  }, [elements]);
}
