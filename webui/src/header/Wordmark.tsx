import { useEffect, useRef, useState } from "react";
import wordmarkSvg from "../assets/wordmark.svg?raw";
import { currentStage } from "../stage/StageScale";

export const WORDMARK_HEIGHT = 47.5;

// How far to move and stretch a drawing so that its top and bottom fall on
// whole device pixels: letters with crisp horizontal edges.
export function pixelSnap(topDevice: number, heightDevice: number): { shift: number; stretch: number } {
  if (!(heightDevice > 0)) return { shift: 0, stretch: 1 };
  const top = Math.round(topDevice);
  const height = Math.max(1, Math.round(heightDevice));
  return { shift: top - topDevice, stretch: height / heightDevice };
}

// The product's name as a drawing, with a soft glow and a hairline outline
// that keeps thin strokes visible when the window is small.
export function Wordmark() {
  const box = useRef<HTMLDivElement>(null);
  const [snap, setSnap] = useState({ shift: 0, stretch: 1, outline: 0 });

  useEffect(() => {
    let late: number | undefined;
    const measure = () => {
      const el = box.current;
      if (el === null) return;
      const dpr = window.devicePixelRatio || 1;
      const rect = el.getBoundingClientRect();
      const f = currentStage.correction;
      const heightDevice = rect.height * f * dpr;
      const { shift, stretch } = pixelSnap(rect.top * f * dpr, heightDevice);
      const unitsPerDevicePx = WORDMARK_HEIGHT / Math.max(1, heightDevice);
      setSnap({ shift: shift * unitsPerDevicePx, stretch, outline: 0.35 * unitsPerDevicePx });
    };
    const onResize = () => {
      setSnap((s) => ({ ...s, shift: 0, stretch: 1 }));
      window.requestAnimationFrame(measure);
      window.clearTimeout(late);
      late = window.setTimeout(measure, 400);
    };
    onResize();
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      window.clearTimeout(late);
    };
  }, []);

  return (
    <div
      ref={box}
      className="wordmark"
      role="img"
      aria-label="VELMORA"
      style={
        {
          height: WORDMARK_HEIGHT,
          transform: `translateY(${snap.shift}px) scale(${snap.stretch})`,
          "--wordmark-outline": `${snap.outline}px`,
        } as React.CSSProperties
      }
      dangerouslySetInnerHTML={{ __html: wordmarkSvg }}
    />
  );
}
