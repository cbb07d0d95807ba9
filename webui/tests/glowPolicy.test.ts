import { describe, expect, it } from "vitest";
import { glowChoice, isSoftwareRenderer, isUncompositedWebView } from "../src/background/glowPolicy";

describe("where the glow runs", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15", true],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15", false],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36", false],
    ["Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36", false],
    ["Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0", false],
  ])("%s is an uncomposited web view: %s", (userAgent, expected) => {
    expect(isUncompositedWebView(userAgent)).toBe(expected);
  });

  it.each([
    ["ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true],
    ["llvmpipe (LLVM 15.0.6, 256 bits)", true],
    ["Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false],
    ["AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false],
  ])("%s renders in software: %s", (name, expected) => {
    expect(isSoftwareRenderer(name)).toBe(expected);
  });

  it.each([
    ["", "auto"],
    ["?glow=on", "on"],
    ["?glow=off", "off"],
    ["?glow=maybe", "auto"],
    ["?x=1&glow=on", "on"],
  ])("the address %s chooses %s", (search, choice) => {
    expect(glowChoice(search)).toBe(choice);
  });
});
