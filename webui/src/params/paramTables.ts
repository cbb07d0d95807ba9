// What each parameter's control shows: its label, its default (in the
// parameter's own units, from the plug-in's table), its one-line description
// and, for a few, a reset position or an edit prefill of their own.
import { PARAMETERS, defaultOf } from "./parameters";

export const DISPLAY_LABELS: Readonly<Record<string, string>> = {
  mix: "MIX",
  dimension: "DIMENSION",
  expanse: "EXPANSE",
  timbre: "TIMBRE",
  ascend: "ASCEND",
  descend: "DESCEND",
  drive: "DRIVE",
  dream: "DREAM",
  shimmer: "FEEDBACK",
  input_gain: "INPUT",
  output_gain: "OUTPUT",
  mod_depth: "MOD DEPTH",
  mod_rate: "MOD RATE",
  diffusion: "DIFFUSION",
  damping: "DAMPING",
  hpf_freq: "HPF",
  lpf_freq: "LPF",
  early_mod: "EARLY MOD",
  ducking_amount: "DUCKING",
  tilt_eq: "TILT EQ",
  hiss: "DREAM HISS",
  saturation: "SATURATION",
  gate: "GATE",
  wow_rate: "DREAM RATE",
  wow_rnd: "DREAM MOD",
  filter_path: "FILTER PATH",
  dream_path: "DREAM PATH",
  shimmer_path: "SHIMMER PATH",
  char_pos: "CHARACTER POSITION",
  derez: "DEREZ",
  char_order: "CHARACTER ORDER",
};

export const PARAM_DEFAULTS_SCALED: Readonly<Record<string, number>> = Object.fromEntries(
  PARAMETERS.map((p) => [p.id, defaultOf(p.id)]),
);

export const PARAM_DESCRIPTIONS: Readonly<Record<string, string>> = {
  mix: "DRY / WET BLEND",
  dimension: "SPATIAL SIZE",
  expanse: "LENGTH OF REVERB",
  ascend: "OCTAVE UP HARMONICS",
  descend: "OCTAVE DOWN HARMONICS",
  drive: "TAPE SATURATION",
  dream: "SECRET SAUCE - TURN IT UP",
  shimmer: "SHIMMER RECIRCULATION",
  mod_depth: "REVERB MODULATION & CHORUSING",
  mod_rate: "REVERB MODULATION SPEED",
  diffusion: "EARLY REFLECTION DENSITY AND SCATTERING",
  damping: "REVERB HIGH FREQUENCY DECAY SHELF",
  hpf_freq: "LOW FREQUENCY CUTOFF",
  lpf_freq: "HIGH FREQUENCY CUTOFF",
  ducking_amount: "REVERB DIPS UNDER THE INPUT, SMOOTH RECOVERY",
  tilt_eq: "ADD LOW-END OR HIGH-END",
  hiss: "DREAM KNOB HISS LEVEL",
  saturation: "DREAM KNOB SATURATION LEVEL",
  gate: "SILENCES OUTPUT BELOW THE THRESHOLD",
  wow_rate: "TAPE WOW SPEED",
  wow_rnd: "TAPE WOW DRIFT / RANDOMNESS",
  filter_path: "RUN FILTER & EQ BEFORE OR AFTER ALL EFFECTS",
  dream_path: "RUN THE DREAM CIRCUIT BEFORE OR AFTER THE MIX",
  shimmer_path: "SHIMMER ON TOP OF THE REVERB, OR FED INTO IT",
  char_pos: "WHERE CHARACTER SITS IN THE SIGNAL PATH",
  derez: "LO-FI BIT CRUSH - MORE IS CRUNCHIER",
  char_order: "DRAG THE WORDS TO REORDER THE CHARACTER STAGES",
};

// The gains reset to a position of their own travel (0 dB), whatever range
// the relay reports.
export const CUSTOM_RANGE_DEFAULTS_NORMALISED: Readonly<Record<string, number>> = {
  input_gain: 0.909,
  output_gain: 0.909,
};
