import { useEffect, useRef, useState } from "react";
import { emitToBackend, initialString } from "../bridge/bridge";
import { useHoverReadout } from "../controls/hoverReadout";
import { PenOnSquareIcon } from "../controls/icons";
import { textPx } from "../stage/design";
import { ArrowText } from "./ArrowText";

const COPIED_MS = 1200;

export function Footer(props: { advancedOpen: boolean; onToggleAdvanced: () => void }) {
  const readout = useHoverReadout();
  const version = initialString("pluginVersion", "dev");
  const [copied, setCopied] = useState(false);
  const timer = useRef<number | undefined>(undefined);

  useEffect(() => () => window.clearTimeout(timer.current), []);

  return (
    <>
      <div className="footer-description" style={{ fontSize: textPx(13) }}>
        <ArrowText text={readout?.description || "—"} />
      </div>
      <button
        className="advanced-button"
        style={{ fontSize: textPx(13) }}
        aria-label={props.advancedOpen ? "Close Advanced panel" : "Open Advanced panel"}
        aria-expanded={props.advancedOpen}
        onClick={props.onToggleAdvanced}
      >
        <span>ADVANCED</span>
        <PenOnSquareIcon size={12} />
      </button>
      <div
        className="footer-version"
        style={{ fontSize: textPx(13) }}
        title={copied ? "Parameters copied" : undefined}
        onClick={(e) => {
          if (!e.shiftKey) return;
          emitToBackend("copyParamsToClipboard", null);
          setCopied(true);
          window.clearTimeout(timer.current);
          timer.current = window.setTimeout(() => setCopied(false), COPIED_MS);
        }}
      >
        {copied ? "COPIED" : version}
      </div>
    </>
  );
}
