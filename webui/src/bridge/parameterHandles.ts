// The page's handle on each parameter: JUCE's slider state for it, plus the
// operations every control uses. Values set here go to the editor's relay,
// which echoes them back; without an editor (detached mode) they stay in the
// page, and listeners are told at once instead.
import { getSliderState, type SliderState } from "juce-framework-frontend";
import { useSyncExternalStore } from "react";
import { CUSTOM_RANGE_DEFAULTS_NORMALISED, PARAM_DEFAULTS_SCALED } from "../params/paramTables";
import { isNativeBridgeAvailable } from "./bridge";

export interface Param {
  readonly id: string;
  readonly state: SliderState;
  normalised(): number;
  scaled(): number;
  setNormalised(value: number): void;
  dragStart(): void;
  dragEnd(): void;
  resetToDefault(): void;
  setScaled(value: number): void;
  // A change made in one step (a key, a wheel notch): one gesture.
  changeOnce(normalised: number): void;
  subscribe(listener: () => void): () => void;
  version(): number;
}

const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);

function usableRange(state: SliderState): { start: number; end: number; skew: number } | undefined {
  const { start, end, skew } = state.properties;
  if (![start, end, skew].every(Number.isFinite) || end <= start || skew <= 0) return undefined;
  return { start, end, skew };
}

export function normalise(scaled: number, start: number, end: number, skew: number): number {
  return clamp01(Math.pow(Math.min(Math.max((scaled - start) / (end - start), 0), 1), skew));
}

const handles = new Map<string, Param>();
let detachedMode: boolean | undefined;

export function isDetached(): boolean {
  detachedMode ??= !isNativeBridgeAvailable();
  return detachedMode;
}

function makeParam(id: string): Param {
  const state = getSliderState(id);
  let version = 0;
  const bump = () => {
    version += 1;
  };
  state.valueChangedEvent.addListener(bump);
  state.propertiesChangedEvent.addListener(bump);

  const param: Param = {
    id,
    state,
    normalised() {
      const range = usableRange(state);
      return range ? normalise(state.getScaledValue(), range.start, range.end, range.skew) : 0;
    },
    scaled() {
      return state.getScaledValue();
    },
    setNormalised(value) {
      state.setNormalisedValue(clamp01(value));
      if (isDetached()) state.valueChangedEvent.callListeners();
    },
    dragStart() {
      state.sliderDragStarted();
    },
    dragEnd() {
      state.sliderDragEnded();
    },
    resetToDefault() {
      const custom = CUSTOM_RANGE_DEFAULTS_NORMALISED[id];
      const range = usableRange(state);
      if (custom === undefined && range === undefined) return;
      const target =
        custom ?? normalise(PARAM_DEFAULTS_SCALED[id] ?? 0, range!.start, range!.end, range!.skew);
      param.changeOnce(target);
    },
    changeOnce(value) {
      param.dragStart();
      param.setNormalised(value);
      param.dragEnd();
    },
    setScaled(value) {
      const range = usableRange(state);
      if (range === undefined || !Number.isFinite(value)) return;
      param.changeOnce(normalise(value, range.start, range.end, range.skew));
    },
    subscribe(listener) {
      const a = state.valueChangedEvent.addListener(listener);
      const b = state.propertiesChangedEvent.addListener(listener);
      return () => {
        state.valueChangedEvent.removeListener(a);
        state.propertiesChangedEvent.removeListener(b);
      };
    },
    version() {
      return version;
    },
  };
  return param;
}

export function param(id: string): Param {
  let p = handles.get(id);
  if (p === undefined) {
    p = makeParam(id);
    handles.set(id, p);
  }
  return p;
}

// Re-renders on every value or range change of the parameter. The state may
// have had its initial value between the first render and the subscription;
// the snapshot is read again after subscribing, so that is never missed.
export function useParam(id: string): Param {
  const p = param(id);
  useSyncExternalStore(p.subscribe, p.version);
  return p;
}

// Sets a value that the editor would otherwise echo (detached mode only).
export function setLocally(id: string, scaled: number): void {
  const p = param(id);
  p.state.scaledValue = scaled;
  p.state.valueChangedEvent.callListeners();
}
