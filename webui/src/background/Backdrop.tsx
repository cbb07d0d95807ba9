import backdrop from "../assets/backdrop.webp";
import { NebulaBackground } from "./NebulaBackground";
import { usePrefersReducedMotion } from "./reducedMotion";
import "./backdrop.css";

// Behind everything: the painted picture, a dark veil over it, and the
// audio's glow laid over both, unless the user has asked for less motion.
export function Backdrop() {
  const reducedMotion = usePrefersReducedMotion();
  return (
    <div className="backdrop">
      <img className="backdrop-picture" src={backdrop} alt="" draggable={false} />
      <div className="backdrop-veil" />
      {!reducedMotion && <NebulaBackground />}
    </div>
  );
}
