import { defineConfig } from "vitest/config";

// The built page in headless Chromium. Run after `npm run build` (or with
// VELMORA_WEBUI_DIST naming another build); screenshots go to
// VELMORA_SCREENSHOTS or test-artifacts/.
export default defineConfig({
  test: {
    environment: "node",
    include: ["browser-tests/**/*.test.ts"],
    testTimeout: 60000,
    hookTimeout: 60000,
    fileParallelism: false,
  },
});
