// The page's content security policy, written into the built entry document.
// The web view hands the page a native bridge that drives every parameter, so
// the page runs nothing but its own files: no remote address, no script or
// style sheet that is not ours, no eval. The entry document's two inline
// blocks (the boot style and the fatal-error reporter, which must work when
// the bundle does not) are allowed by their hashes alone.
import { createHash } from "node:crypto";

const INLINE_BLOCK = /<(script|style)\b([^>]*)>([\s\S]*?)<\/\1\s*>/gi;

function sha256(text: string): string {
  return `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
}

// The hash sources of the document's inline scripts and style sheets.
export function inlineHashes(html: string): { scripts: string[]; styles: string[] } {
  const scripts: string[] = [];
  const styles: string[] = [];
  for (const [, tag, attributes, body] of html.matchAll(INLINE_BLOCK)) {
    if (tag.toLowerCase() === "style") styles.push(sha256(body));
    else if (!/\ssrc\s*=/i.test(attributes)) scripts.push(sha256(body));
  }
  return { scripts, styles };
}

export function contentSecurityPolicy(html: string): string {
  const { scripts, styles } = inlineHashes(html);
  return [
    "default-src 'self'",
    ["script-src 'self'", ...scripts].join(" "),
    // Components set their styles through the DOM's style objects, which the
    // policy does not govern; style attributes and foreign sheets stay out.
    ["style-src 'self'", ...styles].join(" "),
    // The document's empty icon is a data: address.
    "img-src 'self' data:",
    "font-src 'self'",
    "connect-src 'self'",
    "frame-src 'none'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
}

// The document with its policy as the first thing in its head after the
// character set, so that it covers every element that follows.
export function withContentSecurityPolicy(html: string): string {
  const meta = `<meta http-equiv="Content-Security-Policy" content="${contentSecurityPolicy(html)}" />`;
  const charset = /<meta\s+charset=[^>]*>/i.exec(html);
  if (charset) return html.slice(0, charset.index + charset[0].length) + "\n    " + meta + html.slice(charset.index + charset[0].length);
  const head = /<head[^>]*>/i.exec(html);
  if (!head) throw new Error("the entry document has no <head> for its content security policy");
  return html.slice(0, head.index + head[0].length) + "\n    " + meta + html.slice(head.index + head[0].length);
}
