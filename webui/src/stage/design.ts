// The page is drawn in design units: 1000 wide and 494 or 794 high (the
// advanced panel closed or open), less the header's 15-unit trim.
export const HEADER_TRIM = 15;
export const DESIGN_W = 1000;
export const DESIGN_H_COLLAPSED = 509 - HEADER_TRIM;
export const DESIGN_H_EXPANDED = 809 - HEADER_TRIM;

export const COLOURS = {
  ink: "#181617",
  foreground: "#FFFFFF",
  highlight: "#00F6FF",
  highlightGlow: "0 0 6px rgba(0,246,255,0.55)",
  gradientFrom: "#39658F",
  gradientTo: "#00F6FF",
  stroke: "#5F5F5F",
  sectionTitle: "#969696",
  divider: "#6E6E6E",
} as const;

// Texts given in units for labels, readouts, buttons, switches, the footer
// and the preset name are drawn at this fraction of that size.
export const TEXT_SCALE = 0.88;

export const textPx = (units: number) => `${units * TEXT_SCALE}px`;

// Value readouts never drop below 10 CSS pixels, however small the window:
// below the scale where their design size would, they grow in design units.
export const MIN_READOUT_CSS_PX = 10;

export const readoutPx = (units: number) =>
  `max(${units * TEXT_SCALE}px, calc(${MIN_READOUT_CSS_PX}px / var(--stage-scale, 1)))`;
