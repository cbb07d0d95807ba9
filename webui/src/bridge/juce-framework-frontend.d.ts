// Types for JUCE's front-end library (modules/juce_gui_extra/native/javascript),
// limited to what the page uses.
declare module "juce-framework-frontend" {
  export interface ListenerList {
    addListener(fn: () => void): number;
    removeListener(id: number): void;
    callListeners(payload?: unknown): void;
  }

  export interface SliderProperties {
    start: number;
    end: number;
    skew: number;
    name: string;
    label: string;
    numSteps: number;
    interval: number;
    parameterIndex: number;
  }

  export interface SliderState {
    readonly name: string;
    scaledValue: number;
    properties: SliderProperties;
    readonly valueChangedEvent: ListenerList;
    readonly propertiesChangedEvent: ListenerList;
    setNormalisedValue(value: number): void;
    sliderDragStarted(): void;
    sliderDragEnded(): void;
    getScaledValue(): number;
    getNormalisedValue(): number;
  }

  export function getSliderState(name: string): SliderState;

  export class ControlParameterIndexUpdater {
    constructor(controlParameterIndexAnnotation: string);
    handleMouseMove(event: MouseEvent): void;
  }
}
