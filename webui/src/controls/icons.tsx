// Small line icons drawn for the page.

export function PenOnSquareIcon(props: { size: number }) {
  return (
    <svg width={props.size} height={props.size} viewBox="0 0 16 16" fill="none" aria-hidden="true">
      <path d="M7 2.5H3.5a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h9a1 1 0 0 0 1-1V9" stroke="currentColor" strokeWidth="1.2" strokeLinecap="round" />
      <path d="M12.3 1.9a1.2 1.2 0 0 1 1.8 1.8L8.4 9.4 6.2 10l.6-2.2z" stroke="currentColor" strokeWidth="1.2" strokeLinejoin="round" />
    </svg>
  );
}

export function ChainLinkIcon(props: { size: number }) {
  return (
    <svg width={props.size} height={props.size} viewBox="0 0 16 16" fill="none" aria-hidden="true">
      <path d="M6.6 9.4a2.6 2.6 0 0 0 3.7 0l2.4-2.4a2.6 2.6 0 0 0-3.7-3.7l-.9.9" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
      <path d="M9.4 6.6a2.6 2.6 0 0 0-3.7 0L3.3 9a2.6 2.6 0 0 0 3.7 3.7l.9-.9" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  );
}

export function ChevronIcon(props: { size: number; direction: "left" | "right" }) {
  const d = props.direction === "left" ? "M10 3.5 5.5 8l4.5 4.5" : "M6 3.5 10.5 8 6 12.5";
  return (
    <svg width={props.size} height={props.size} viewBox="0 0 16 16" fill="none" aria-hidden="true">
      <path d={d} stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function GripIcon() {
  return (
    <svg width="7" height="11" viewBox="0 0 7 11" aria-hidden="true">
      {[0, 1].map((c) =>
        [0, 1, 2].map((r) => <circle key={`${c}${r}`} cx={1.5 + 4 * c} cy={1.5 + 4 * r} r="1.1" fill="currentColor" />),
      )}
    </svg>
  );
}
