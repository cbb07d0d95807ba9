import backdrop from "../assets/backdrop.webp";
import { NebulaBackground } from "./NebulaBackground";
import "./backdrop.css";

// Behind everything: the painted picture, a dark veil over it, and the
// audio's glow laid over both.
export function Backdrop() {
  return (
    <div className="backdrop">
      <img className="backdrop-picture" src={backdrop} alt="" draggable={false} />
      <div className="backdrop-veil" />
      <NebulaBackground />
    </div>
  );
}
