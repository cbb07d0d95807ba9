// Whether the glow runs. It is decoration, and it is cheap only where the
// page is composited on a GPU: in a web view that repaints the whole page
// in software for every frame of it (JUCE's Linux web view, WebKitGTK with
// accelerated compositing off), or on a software GL, it costs about a core
// at 30 frames a second. There the painted backdrop stays on its own.
// "?glow=on" or "?glow=off" in the page's address decides instead.
export type GlowChoice = "on" | "off" | "auto";

export function glowChoice(search: string): GlowChoice {
  const value = new URLSearchParams(search).get("glow");
  return value === "on" || value === "off" ? value : "auto";
}

// WebKitGTK: WebKit on X11 or Wayland, not Safari and not a Chromium.
export function isUncompositedWebView(userAgent: string): boolean {
  return /AppleWebKit/.test(userAgent) && /(X11|Linux)/.test(userAgent) && !/Chrom(e|ium)|Android/.test(userAgent);
}

export function isSoftwareRenderer(renderer: string): boolean {
  return /SwiftShader|llvmpipe|softpipe|Software|Mesa OffScreen/i.test(renderer);
}
