import { useEffect, useState } from "react";
import { AdvancedPanel } from "../advanced/AdvancedPanel";
import { Backdrop } from "../background/Backdrop";
import { emitToBackend, getInitialisationData, initialBool } from "../bridge/bridge";
import { autoGain as autoGainRule } from "../couplings/couplings";
import { useCoupling } from "../couplings/useCoupling";
import { Header } from "../header/Header";
import { ParameterMenu } from "../controls/menu/ParameterMenu";
import { GainControl, LevelMeters } from "../levels/LevelMeters";
import { DESIGN_H_COLLAPSED, DESIGN_H_EXPANDED } from "../stage/design";
import { ScaledStage } from "../stage/ScaledStage";
import { AboutPopup } from "./AboutPopup";
import { Footer } from "./Footer";
import { MainCard } from "./MainCard";
import "./app.css";

export function logDprPayload(): string {
  return JSON.stringify({
    dpr: window.devicePixelRatio,
    screenW: window.screen.width,
    screenH: window.screen.height,
    innerW: window.innerWidth,
    innerH: window.innerHeight,
    systemDpr: getInitialisationData("systemDpr") ?? null,
  });
}

export function App() {
  const [advancedOpen, setAdvancedOpen] = useState(() => initialBool("advancedOpen", false));
  const [aboutOpen, setAboutOpen] = useState(false);
  const designHeight = advancedOpen ? DESIGN_H_EXPANDED : DESIGN_H_COLLAPSED;

  const autoGain = useCoupling({
    ids: ["input_gain", "output_gain"],
    initiallyOn: initialBool("autoGainEnabled", false),
    request: "setAutoGainEnabled",
    rule: autoGainRule,
  });

  useEffect(() => {
    emitToBackend("logDpr", logDprPayload());
    // The panel is in the document and paints with the next frame: how long
    // opening the editor takes.
    performance.mark("velmora:panel-shown");
  }, []);

  // The editor's window follows the page's height: at start and on every change.
  useEffect(() => {
    emitToBackend("setEditorDesignHeight", designHeight);
  }, [designHeight]);

  // Escape closes what is on top: the About pop-up, else the advanced panel.
  // Pop-ups with their own Escape handling stop it before it gets here.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      if (aboutOpen) setAboutOpen(false);
      else if (advancedOpen) setAdvancedOpen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [aboutOpen, advancedOpen]);

  return (
    <ScaledStage designHeight={designHeight} background={<Backdrop />}>
      <Header onLogoClick={() => setAboutOpen(true)} />
      <LevelMeters />
      <MainCard
        autoGain={autoGain}
        before={<GainControl id="input_gain" autoGain={autoGain} />}
        after={<GainControl id="output_gain" autoGain={autoGain} />}
      />
      <Footer advancedOpen={advancedOpen} onToggleAdvanced={() => setAdvancedOpen((open) => !open)} />
      {advancedOpen && <AdvancedPanel />}
      {aboutOpen && <AboutPopup designHeight={designHeight} onClose={() => setAboutOpen(false)} />}
      <ParameterMenu designHeight={designHeight} />
    </ScaledStage>
  );
}
