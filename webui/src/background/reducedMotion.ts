import { useSyncExternalStore } from "react";

// The user's "reduce motion" setting, followed as it changes: the audio's
// moving glow is left out while it is on.
const QUERY = "(prefers-reduced-motion: reduce)";

function media(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(QUERY) : null;
}

export function usePrefersReducedMotion(): boolean {
  return useSyncExternalStore(
    (changed) => {
      const m = media();
      m?.addEventListener("change", changed);
      return () => m?.removeEventListener("change", changed);
    },
    () => media()?.matches ?? false,
  );
}
