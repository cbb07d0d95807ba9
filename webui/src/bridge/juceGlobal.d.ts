// What the editor's web view puts on window before the page runs.
export {};

declare global {
  interface JuceBackend {
    addEventListener(eventId: string, fn: (payload: unknown) => void): unknown;
    removeEventListener(token: unknown): void;
    emitEvent(eventId: string, payload: unknown): void;
    emitByBackend?(eventId: string, payload: string): void;
  }

  interface Window {
    __JUCE__?: {
      postMessage?: (message: string) => void;
      backend?: JuceBackend;
      initialisationData?: Record<string, unknown>;
    };
  }
}
