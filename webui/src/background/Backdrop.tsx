import backdrop from "../assets/backdrop.webp";
import "./backdrop.css";

// Behind everything: the painted picture and a dark veil over it.
export function Backdrop() {
  return (
    <div className="backdrop">
      <img className="backdrop-picture" src={backdrop} alt="" draggable={false} />
      <div className="backdrop-veil" />
    </div>
  );
}
