import { resolve } from "node:path";
import { defineConfig, type Plugin } from "vite";
import { withContentSecurityPolicy } from "./scripts/contentSecurityPolicy";

// JUCE's own front-end library is used in place, from the JUCE tree the
// set-up fetches (or the one VELMORA_JUCE_DIR names): never copied here.
export const juceDir = process.env.VELMORA_JUCE_DIR ?? resolve(__dirname, "../third_party/juce");
const juceFrontend = resolve(juceDir, "modules/juce_gui_extra/native/javascript/index.js");

// The regular face is asked for in the document's head, so they arrive
// while the script runs instead of after the first layout: text waits for
// its font rather than flashing a fallback.
function preloadFonts(): Plugin {
  return {
    name: "velmora-preload-fonts",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        return Object.keys(ctx.bundle ?? {})
          .filter((file) => /inter-latin-400-normal-.*\.woff2$/.test(file))
          .sort()
          .map((file) => ({
            tag: "link",
            attrs: { rel: "preload", as: "font", type: "font/woff2", href: `./${file}`, crossorigin: "" },
            injectTo: "head" as const,
          }));
      },
    },
  };
}

// The built page carries its content security policy (the development
// server's page, with its live-reload scripts and styles, does not).
function contentSecurityPolicy(): Plugin {
  return {
    name: "velmora-content-security-policy",
    apply: "build",
    transformIndexHtml: { order: "post", handler: (html) => withContentSecurityPolicy(html) },
  };
}

export default defineConfig({
  plugins: [preloadFonts(), contentSecurityPolicy()],
  // Relative addresses: the page is served from the plug-in's resource root.
  base: "./",
  resolve: {
    alias: { "juce-framework-frontend": juceFrontend },
  },
  esbuild: { jsx: "automatic" },
  server: { fs: { allow: [__dirname, juceDir] } },
  build: {
    target: "es2020",
    // One script, one style sheet; pictures and fonts stay files of their own.
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: { inlineDynamicImports: true },
      onwarn(warning, warn) {
        // JUCE's library evaluates Android's injected scripts; not ours to change.
        if (warning.code === "EVAL" && warning.id?.includes("juce_gui_extra")) return;
        warn(warning);
      },
    },
  },
});
