import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { DESIGN_H_EXPANDED, DESIGN_W } from "./design";
import { StageScaleContext, currentStage, isWebKitEngine, usesTransform, widthCorrection } from "./StageScale";
import "./stage.css";

const RESIZE_SETTLE_MS = 180;

// Two layers fixed at the window's top-left: the background, always the full
// tall design, and the content at the current design height. Both scale to
// the window's width.
export function ScaledStage(props: { designHeight: number; background: ReactNode; children: ReactNode }) {
  const [scale, setScale] = useState(() => window.innerWidth / DESIGN_W);
  const [resizing, setResizing] = useState(false);
  const [correction, setCorrection] = useState(1);
  const content = useRef<HTMLDivElement>(null);
  const webKit = useMemo(() => isWebKitEngine(navigator.userAgent), []);

  useLayoutEffect(() => {
    let lastWidth = window.innerWidth;
    let settle: number | undefined;
    const onResize = () => {
      setScale(window.innerWidth / DESIGN_W);
      if (window.innerWidth !== lastWidth) {
        lastWidth = window.innerWidth;
        setResizing(true);
        window.clearTimeout(settle);
        settle = window.setTimeout(() => setResizing(false), RESIZE_SETTLE_MS);
      }
    };
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      window.clearTimeout(settle);
    };
  }, []);

  const transform = usesTransform(scale, resizing, webKit);

  useLayoutEffect(() => {
    const width = content.current?.getBoundingClientRect().width ?? 0;
    setCorrection(widthCorrection(scale, width, DESIGN_W));
  });

  currentStage.scale = scale;
  currentStage.correction = correction;

  const layer = (height: number): React.CSSProperties => ({
    width: DESIGN_W,
    height,
    ...(transform ? { transform: `scale(${scale})`, transformOrigin: "0 0" } : { zoom: scale }),
    ["--stage-scale" as string]: scale,
  });

  return (
    <StageScaleContext.Provider value={{ scale, correction }}>
      <div className="stage-layer stage-background" style={layer(DESIGN_H_EXPANDED)}>
        {props.background}
      </div>
      <div
        ref={content}
        className="stage-layer stage-content"
        data-scaling={transform ? "transform" : "zoom"}
        style={layer(props.designHeight)}
      >
        {props.children}
      </div>
    </StageScaleContext.Provider>
  );
}
