// "→" drawn, not typed: the page's font has no arrow, and on a machine whose
// fonts have none either the text would show an empty box in its place.
export function Arrow() {
  return (
    <svg className="arrow-glyph" viewBox="0 0 10 10" role="img" aria-label="→">
      <path
        d="M1.2 5h7.2M5.4 2.1 8.4 5 5.4 7.9"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.2"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

// Text with each "→" in it drawn.
export function ArrowText(props: { text: string }) {
  const parts = props.text.split("→");
  return (
    <>
      {parts.map((part, i) => (
        <span key={i}>
          {i > 0 && <Arrow />}
          {part}
        </span>
      ))}
    </>
  );
}
