import { createContext, useContext } from "react";

// How many screen pixels a design unit is; pointer drags divide by it so a
// drag feels the same at every window size. `correction` undoes the
// difference between zoom and transform scaling for code that measures
// rendered rectangles.
export interface StageScale {
  scale: number;
  correction: number;
}

export const StageScaleContext = createContext<StageScale>({ scale: 1, correction: 1 });

export const useStageScale = () => useContext(StageScaleContext);

// The last scale, for handlers outside React's render.
export const currentStage: StageScale = { scale: 1, correction: 1 };

export function isWebKitEngine(userAgent: string): boolean {
  return /AppleWebKit/.test(userAgent) && !/Chrom(e|ium)/.test(userAgent);
}

// Zoom lays the page out again at the new size, so text stays crisp, but it
// is slow while the window is being dragged; WebKit also lays out zoomed
// text below 1 badly. A transform is used then.
export function usesTransform(scale: number, resizing: boolean, webKit: boolean): boolean {
  return resizing || (webKit && scale < 1);
}

// The correction for a measured width, exactly 1 when within 0.001.
export function widthCorrection(scale: number, renderedWidth: number, designWidth: number): number {
  if (!(renderedWidth > 0)) return 1;
  const f = (designWidth * scale) / renderedWidth;
  return Math.abs(f - 1) <= 0.001 ? 1 : f;
}
