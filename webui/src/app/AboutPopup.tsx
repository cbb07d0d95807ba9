import logoSvg from "../assets/logo.svg?raw";
import { emitToBackend, initialString, isNativeBridgeAvailable } from "../bridge/bridge";

export const SITE_URL = "https://velmora.audio/";
export const SUPPORT_URL = "https://velmora.audio/support/";

export function openExternal(url: string): void {
  if (isNativeBridgeAvailable()) emitToBackend("openExternalUrl", { url });
  else window.open(url, "_blank", "noopener");
}

export function AboutPopup(props: { designHeight: number; onClose: () => void }) {
  const link = (url: string, text: string) => (
    <a
      className="about-link"
      href={url}
      onClick={(e) => {
        e.preventDefault();
        openExternal(url);
      }}
    >
      {text}
    </a>
  );
  return (
    <div className="about-backdrop" style={{ height: props.designHeight }} onClick={props.onClose}>
      <div className="about-panel" role="dialog" aria-label="About VELMORA" onClick={(e) => e.stopPropagation()}>
        <div className="about-logo" dangerouslySetInnerHTML={{ __html: logoSvg }} />
        <p className="about-version">Version {initialString("pluginVersion", "dev")}</p>
        <p>Enjoying VELMORA? Discover more at</p>
        {link(SITE_URL, "velmora.audio")}
        <p>Need help? See our FAQ and support page:</p>
        {link(SUPPORT_URL, "velmora.audio/support")}
        <button type="button" className="about-close" onClick={props.onClose} autoFocus>
          Close
        </button>
      </div>
    </div>
  );
}
