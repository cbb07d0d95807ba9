import { useId, useRef } from "react";
import sandpaper from "../assets/sandpaper.webp";
import { useStageScale } from "../stage/StageScale";
import { angleOf, arcPath, dragStep, pointAt, valueArc, TRAVEL_DEG, type ArcKind } from "./knobGeometry";
import { useValueGestures, type ValueGestureProps } from "./gestures/useValueGestures";
import "./knob.css";

export interface RotaryKnobProps extends ValueGestureProps {
  size: number;
  bipolar?: boolean;
  reverse?: boolean;
  ariaLabel: string;
  // The value as its readout shows it, for screen readers.
  valueText: string;
}

// The pointer line, sized at the 117-unit knob and scaled with the square
// root of the size so small knobs keep a visible pointer.
const POINTER = { length: 9, gap: 6.5, width: 1.85 };

export function RotaryKnob(props: RotaryKnobProps) {
  const { value, size } = props;
  const { scale } = useStageScale();
  const element = useRef<HTMLDivElement>(null);
  const gradientId = useId();
  const gestures = useValueGestures(element, props, {
    axis: "vertical",
    pixelsPerTravel: (fine) => 1 / dragStep(scale, fine),
    cursor: "grabbing",
  });

  const shown = gestures.dragValue ?? value;
  const kind: ArcKind = props.bipolar ? "bipolar" : props.reverse ? "reverse" : "normal";
  const lit = valueArc(shown, kind);

  // Drawn large and scaled down, so the lines stay crisp at any zoom.
  const oversample = Math.max(3, Math.ceil(window.devicePixelRatio || 1));
  const unitsPerBox = size / 100;
  const pointerScale = Math.sqrt(size / 117);
  const pointerLength = (POINTER.length * pointerScale) / unitsPerBox;
  const pointerGap = (POINTER.gap * pointerScale) / unitsPerBox;
  const pointerWidth = (POINTER.width * pointerScale) / unitsPerBox;
  const angle = angleOf(shown);
  const [px0, py0] = pointAt(angle, 43 - pointerGap);
  const [px1, py1] = pointAt(angle, 43 - pointerGap - pointerLength);

  const box = size * oversample;
  const stroke = 100 / size; // one design unit, in box units

  return (
    <div
      ref={element}
      className="rotary-knob"
      style={{ width: size, height: size }}
      role="slider"
      tabIndex={0}
      aria-label={props.ariaLabel}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Number((shown * 100).toFixed(1))}
      aria-valuetext={props.valueText}
      onPointerDown={gestures.onPointerDown}
      onKeyDown={gestures.onKeyDown}
    >
      <div className="rotary-knob-body" style={{ inset: `${size * 0.07}px` }}>
        <div className="rotary-knob-grain" style={{ backgroundImage: `url(${sandpaper})` }} />
      </div>
      <svg
        className="rotary-knob-lines"
        viewBox="0 0 100 100"
        width={box}
        height={box}
        style={{ transform: `scale(${1 / oversample})` }}
        aria-hidden="true"
      >
        <defs>
          <linearGradient id={`${gradientId}-track`} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor="#3a3a3a" />
            <stop offset="1" stopColor="#262626" />
          </linearGradient>
          {kind === "bipolar" ? (
            <linearGradient id={`${gradientId}-value`} x1="0" y1="12" x2="0" y2="77" gradientUnits="userSpaceOnUse">
              <stop offset="0" stopColor="#39658F" />
              <stop offset="1" stopColor="#00F6FF" />
            </linearGradient>
          ) : (
            <linearGradient id={`${gradientId}-value`} x1="12" y1="0" x2="88" y2="0" gradientUnits="userSpaceOnUse">
              <stop offset="0" stopColor={kind === "reverse" ? "#00F6FF" : "#39658F"} />
              <stop offset="1" stopColor={kind === "reverse" ? "#39658F" : "#00F6FF"} />
            </linearGradient>
          )}
        </defs>
        <path
          d={arcPath(-TRAVEL_DEG, TRAVEL_DEG, 38)}
          fill="none"
          stroke={`url(#${gradientId}-track)`}
          strokeWidth={4.2}
          strokeLinecap="round"
        />
        {lit && (
          <path
            d={arcPath(lit[0], lit[1], 38)}
            fill="none"
            stroke={`url(#${gradientId}-value)`}
            strokeWidth={4.2}
            strokeLinecap="round"
          />
        )}
        <circle cx="50" cy="50" r="44" fill="none" stroke="#5F5F5F" strokeWidth={2 * stroke} />
        <line
          x1={px0}
          y1={py0}
          x2={px1}
          y2={py1}
          stroke="#FFFFFF"
          strokeWidth={pointerWidth}
          strokeLinecap="round"
        />
      </svg>
    </div>
  );
}
