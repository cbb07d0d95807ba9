import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { App } from "./app/App";
import { installControlParameterIndexUpdater } from "./bridge/controlParameterIndex";
import { installInputPolicy } from "./bridge/inputPolicy";
import { installKeyboardHandOff } from "./bridge/keyboard";
import { isDetached, param } from "./bridge/parameterHandles";
import { installParameterMenus } from "./controls/menu/parameterMenu";
import { USED_PARAMETER_IDS } from "./params/usedParameters";

// Everything the page sets up before it shows anything. Returns what undoes
// the page-wide handlers.
export function installPage(): () => void {
  // Each slider state asks the editor for its value as it is created.
  for (const id of USED_PARAMETER_IDS) param(id);

  const uninstall = [
    installInputPolicy(),
    installKeyboardHandOff(),
    installControlParameterIndexUpdater(),
    installParameterMenus(),
  ];

  // Without the editor the rack still shows its default order.
  if (isDetached()) {
    param("shimmer_path").setNormalised(1);
    param("char_pos").setNormalised(0);
  }

  console.log("[VELMORA] boot", { mode: "production", dev: false, userAgent: navigator.userAgent });
  return () => uninstall.forEach((u) => u());
}

export function mountApp(root: HTMLElement): Root {
  const app = createRoot(root);
  app.render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  return app;
}
