// The host parameters as the plug-in defines them. parameters.json is
// written by the plug-in's own tool from its one parameter table:
//   velmora params --json > webui/src/params/parameters.json
// and a test of the build checks that it is current.
import table from "./parameters.json";

export interface ParameterSpec {
  id: string;
  name: string;
  kind: "float" | "bool" | "choice";
  min: number;
  max: number;
  step: number;
  skew: number;
  default: number | boolean;
  automatable: boolean;
  travel?: "gain";
  choices?: string[];
}

export const PARAMETERS: readonly ParameterSpec[] = table as ParameterSpec[];

const byId = new Map(PARAMETERS.map((p) => [p.id, p]));

export function specOf(id: string): ParameterSpec | undefined {
  return byId.get(id);
}

// A parameter's default in its own units (a switch's as 0 or 1).
export function defaultOf(id: string): number {
  const d = byId.get(id)?.default;
  return typeof d === "boolean" ? (d ? 1 : 0) : (d ?? 0);
}

// The range the editor's relay announces for a parameter: the gain
// parameters' own travel is the host's, so the page sees their plain 0..1
// value with no skew and no snapping.
export function relayRangeOf(spec: ParameterSpec): { start: number; end: number; skew: number; interval: number } {
  if (spec.travel === "gain") return { start: 0, end: 1, skew: 1, interval: 0 };
  return { start: spec.min, end: spec.max, skew: spec.skew, interval: spec.step };
}
