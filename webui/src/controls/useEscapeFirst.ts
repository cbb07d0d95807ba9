import { useEffect, useRef } from "react";

// Escape for a pop-up: seen before anything else on the page, and stopped
// there, so closing the pop-up never also closes what is behind it.
export function useEscapeFirst(onEscape: () => void): void {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      latest.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
}
