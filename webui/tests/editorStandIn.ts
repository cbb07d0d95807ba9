// A stand-in for the plug-in's editor on the other side of the bridge, as it
// behaves: a relay per parameter that answers with the parameter's range and
// value and echoes what the page sets, setRackOrder and loadPreset applied,
// presetChanged sent back, a host that offers no parameter menus of its own,
// and a record of every message the page sends.
//
// Self-contained on purpose: the browser tests hand its source to Chromium.
export interface StandInArgs {
  parameters: {
    id: string;
    name: string;
    min: number;
    max: number;
    step: number;
    skew: number;
    default: number | boolean;
    travel?: string;
  }[];
  initialisation: Record<string, unknown>;
}

export function installEditorStandIn(args: StandInArgs): void {
  type Listener = (payload: unknown) => void;
  const w = window as unknown as Record<string, unknown>;
  const sent: { eventId: string; payload: unknown }[] = [];
  const listeners = new Map<string, Set<Listener>>();
  const values: Record<string, number> = {};
  const specs: Record<string, StandInArgs["parameters"][number]> = {};
  for (const p of args.parameters) {
    specs[p.id] = p;
    values[p.id] = typeof p.default === "boolean" ? (p.default ? 1 : 0) : p.default;
  }
  const rangeOf = (p: StandInArgs["parameters"][number]) =>
    p.travel === "gain"
      ? { start: 0, end: 1, skew: 1, interval: 0 }
      : { start: p.min, end: p.max, skew: p.skew, interval: p.step };

  const backend = {
    addEventListener(id: string, fn: Listener) {
      if (!listeners.has(id)) listeners.set(id, new Set());
      listeners.get(id)!.add(fn);
      return [id, 0];
    },
    removeEventListener() {},
    emitEvent(id: string, payload: unknown) {
      (w.__JUCE__ as { postMessage: (m: string) => void }).postMessage(JSON.stringify({ eventId: id, payload }));
    },
    emitByBackend(id: string, json: string) {
      for (const fn of [...(listeners.get(id) ?? [])]) fn(JSON.parse(json));
    },
  };
  // The editor answers on a later turn, as the real bridge does.
  const fromEditor = (id: string, payload: unknown) =>
    setTimeout(() => backend.emitByBackend(id, JSON.stringify(payload)), 0);
  const setParameter = (id: string, value: number) => {
    values[id] = value;
    fromEditor("__juce__slider" + id, { eventType: "valueChanged", value });
  };

  const data: Record<string, unknown> = {
    __juce__platform: ["linux"],
    __juce__functions: [],
    __juce__registeredGlobalEventIds: [],
    __juce__sliders: args.parameters.map((p) => p.id),
    __juce__toggles: [],
    __juce__comboBoxes: [],
  };
  for (const [key, value] of Object.entries(args.initialisation)) data[key] = [value];

  w.__sent = sent;
  w.__values = values;
  w.__fromEditor = fromEditor;
  w.__setParameter = setParameter;
  w.__JUCE__ = {
    initialisationData: data,
    backend,
    postMessage: function recordAndAnswerLikeTheEditor(message: string) {
      const m = JSON.parse(message) as { eventId: string; payload: Record<string, unknown> };
      sent.push(m);
      const id = m.eventId;
      if (id.startsWith("__juce__slider")) {
        const name = id.slice("__juce__slider".length);
        const p = specs[name];
        if (p === undefined) return;
        if (m.payload.eventType === "requestInitialUpdate") {
          fromEditor(id, { eventType: "propertiesChanged", ...rangeOf(p), name: p.name, label: "", numSteps: 0, parameterIndex: 0 });
          setParameter(name, values[name]);
        } else if (m.payload.eventType === "valueChanged") {
          setParameter(name, m.payload.value as number);
        }
      } else if (id === "setRackOrder") {
        setParameter("shimmer_path", m.payload.shimmerLoop ? 1 : 0);
        setParameter("char_pos", Math.min(2, Math.max(0, m.payload.charPos as number)));
      } else if (id === "showParameterMenu") {
        // A host without menus of its own: the page is told to show its own.
        fromEditor("parameterMenu", m.payload);
      } else if (id === "loadPreset") {
        fromEditor("hissChanged", false);
        fromEditor("presetChanged", m.payload);
      }
    },
  };
}

export const DEFAULT_INITIALISATION: Record<string, unknown> = {
  hissEnabled: false,
  presetNames: ["Default", "Big Cinema", "Scoring Stage", "Dark Room"],
  presetFolders: ["", "Rooms", "Rooms", "Rooms / Dark"],
  presetIndex: 0,
  systemDpr: 1,
  pluginVersion: "1.0.0",
  buildChannel: "stable",
  advancedOpen: false,
  autoGainEnabled: false,
  ascendDescendLinked: false,
  highQuality: false,
  truePeak: false,
  paramIndices: {},
};

export type Sent = { eventId: string; payload: unknown }[];
export const sentMessages = () => (window as unknown as { __sent: Sent }).__sent;
