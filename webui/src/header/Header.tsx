import logoSvg from "../assets/logo.svg?raw";
import { initialString } from "../bridge/bridge";
import { PresetSelector } from "../presets/PresetSelector";
import { Wordmark } from "./Wordmark";
import "./header.css";

export function Header(props: { onLogoClick: () => void }) {
  const testing = initialString("buildChannel", "stable") === "testing";
  return (
    <header className="header">
      <div className="header-left">
        <Wordmark />
        {testing && <span className="testing-badge">Testing</span>}
      </div>
      <div className="header-centre">
        <PresetSelector textUnits={13} />
      </div>
      <button
        className="header-logo"
        aria-label="About VELMORA"
        onClick={props.onLogoClick}
        dangerouslySetInnerHTML={{ __html: logoSvg }}
      />
    </header>
  );
}
