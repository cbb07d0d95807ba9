// The page's side of the bridge to the editor: requests out, events in, and
// the data the editor published when it opened.

// The placeholder JUCE's library installs in an ordinary browser has a
// postMessage of a few characters; the editor's real one is longer.
export function isNativeBridgeAvailable(): boolean {
  const post = window.__JUCE__?.postMessage;
  return typeof post === "function" && post.toString().length > 30;
}

// Fire-and-forget: the editor sends no reply.
export function emitToBackend(name: string, payload: unknown): void {
  window.__JUCE__?.backend?.emitEvent(name, payload);
}

type Handler = (payload: unknown) => void;

// The library's removeEventListener does nothing (it passes its arguments on
// wrongly), so each event has one subscription of ours, never removed, that
// hands payloads to the page's current handlers.
const handlers = new Map<string, Set<Handler>>();

export function addBackendEventListener(name: string, handler: Handler): (() => void) | undefined {
  const backend = window.__JUCE__?.backend;
  if (backend === undefined) return undefined;

  let set = handlers.get(name);
  if (set === undefined) {
    const created = new Set<Handler>();
    handlers.set(name, created);
    backend.addEventListener(name, (payload) => {
      for (const h of [...created]) h(payload);
    });
    set = created;
  }
  const entry: Handler = (payload) => handler(payload);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

// The editor stores each key as a one-element array.
export function getInitialisationData(key: string): unknown {
  const data = window.__JUCE__?.initialisationData;
  if (data === undefined || data === null) return undefined;
  const value = data[key];
  return Array.isArray(value) && value.length > 0 ? value[0] : value;
}

// Typed reads with the page's defaults for missing or mistyped keys.
export function initialBool(key: string, fallback: boolean): boolean {
  const v = getInitialisationData(key);
  return typeof v === "boolean" ? v : fallback;
}

export function initialNumber(key: string, fallback: number): number {
  const v = getInitialisationData(key);
  return typeof v === "number" && Number.isFinite(v) ? v : fallback;
}

export function initialString(key: string, fallback: string): string {
  const v = getInitialisationData(key);
  return typeof v === "string" ? v : fallback;
}

export function initialStringList(key: string): string[] {
  const data = window.__JUCE__?.initialisationData?.[key];
  // A list is itself stored as the one element of an array.
  const list = Array.isArray(data) && data.length > 0 && Array.isArray(data[0]) ? data[0] : data;
  return Array.isArray(list) ? list.map((v) => (typeof v === "string" ? v : String(v))) : [];
}

export function initialParamIndices(): Record<string, number> {
  const v = getInitialisationData("paramIndices");
  const out: Record<string, number> = {};
  if (v !== null && typeof v === "object" && !Array.isArray(v))
    for (const [id, index] of Object.entries(v as Record<string, unknown>))
      if (typeof index === "number") out[id] = index;
  return out;
}
