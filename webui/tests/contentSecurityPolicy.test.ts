import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { contentSecurityPolicy, inlineHashes, withContentSecurityPolicy } from "../scripts/contentSecurityPolicy";

const hashOf = (text: string) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const directives = (policy: string) =>
  Object.fromEntries(policy.split("; ").map((d) => [d.split(" ")[0], d.split(" ").slice(1)]));

const FIXTURE = `<!doctype html>
<html><head>
<meta charset="UTF-8" />
<style>body { margin: 0 }</style>
<script>window.a = 1;</script>
<script type="module" src="./assets/index.js"></script>
</head><body><script>
  window.b = 2;
</script></body></html>`;

describe("the page's content security policy", () => {
  it("allows exactly the document's inline blocks, by hash, and no script file with a src", () => {
    expect(inlineHashes(FIXTURE)).toEqual({
      scripts: [hashOf("window.a = 1;"), hashOf("\n  window.b = 2;\n")],
      styles: [hashOf("body { margin: 0 }")],
    });
  });

  it("lets nothing in from elsewhere: no inline code but those blocks, no eval, no remote address", () => {
    const d = directives(contentSecurityPolicy(FIXTURE));
    expect(d["default-src"]).toEqual(["'self'"]);
    for (const name of ["script-src", "style-src", "img-src", "font-src", "connect-src"]) {
      expect(d[name][0]).toBe("'self'");
      for (const source of d[name].slice(1)) expect(source).toMatch(/^('sha256-[A-Za-z0-9+/=]+'|data:)$/);
    }
    expect(d["script-src"]).not.toContain("data:");
    expect(d["object-src"]).toEqual(["'none'"]);
    expect(d["base-uri"]).toEqual(["'none'"]);
  });

  it("is written before the first inline block, so that it covers it", () => {
    const html = withContentSecurityPolicy(FIXTURE);
    const meta = html.indexOf('http-equiv="Content-Security-Policy"');
    expect(meta).toBeGreaterThan(html.indexOf("<meta charset"));
    expect(meta).toBeLessThan(html.indexOf("<style>"));
    const withoutCharset = withContentSecurityPolicy("<html><head><script>x()</script></head></html>");
    expect(withoutCharset.indexOf("Content-Security")).toBeLessThan(withoutCharset.indexOf("<script>"));
    expect(() => withContentSecurityPolicy("<p>no head</p>")).toThrow();
  });

  it("covers the real entry document's fatal-error reporter and boot style", () => {
    const entry = readFileSync(join(__dirname, "..", "index.html"), "utf8");
    const { scripts, styles } = inlineHashes(entry);
    expect(scripts).toHaveLength(1);
    expect(styles).toHaveLength(1);
  });
});
