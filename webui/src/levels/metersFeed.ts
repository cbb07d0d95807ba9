// The editor's level, band and spectrum feed, up to 60 times a second. One
// subscription serves every reader; before the first event all levels are 0.
// The editor sends a frame only after the page says it took the last one in
// (once the frame had its chance to paint), and only when the levels move:
// a page that falls behind is never flooded, and a still one costs nothing.
import { addBackendEventListener, emitToBackend } from "../bridge/bridge";

export interface Meters {
  inRms: number;
  outRms: number;
  inL?: number;
  inR?: number;
  outL?: number;
  outR?: number;
  bass: number;
  mid: number;
  high: number;
  spectrum?: number[];
}

const SILENT: Meters = { inRms: 0, outRms: 0, bass: 0, mid: 0, high: 0 };

let latest: Meters = SILENT;
let subscribed = false;
const wakers = new Set<() => void>();

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

export function parseMeters(payload: unknown): Meters {
  if (payload === null || typeof payload !== "object") return SILENT;
  const p = payload as Record<string, unknown>;
  const spectrum = Array.isArray(p.spectrum) ? p.spectrum.map((v) => num(v) ?? 0) : undefined;
  return {
    inRms: num(p.inRms) ?? 0,
    outRms: num(p.outRms) ?? 0,
    inL: num(p.inL),
    inR: num(p.inR),
    outL: num(p.outL),
    outR: num(p.outR),
    bass: num(p.bass) ?? 0,
    mid: num(p.mid) ?? 0,
    high: num(p.high) ?? 0,
    spectrum,
  };
}

export function latestMeters(): Meters {
  if (!subscribed) {
    subscribed = true;
    addBackendEventListener("meters", (payload) => {
      latest = parseMeters(payload);
      for (const wake of [...wakers]) wake();
      requestAnimationFrame(() => emitToBackend("metersShown", null));
    });
    emitToBackend("metersShown", null);
  }
  return latest;
}

// Calls `wake` on every new frame, so a reader's animation may stop while the
// levels stand still. Returns the way to stop listening.
export function onNewMeters(wake: () => void): () => void {
  latestMeters();
  wakers.add(wake);
  return () => {
    wakers.delete(wake);
  };
}
