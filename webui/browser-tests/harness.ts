// Serves the built page on loopback and opens it in Debian's Chromium,
// either as in an ordinary browser (detached) or with a stand-in for the
// editor that answers like the plug-in and records what the page sends.
import { createReadStream, existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import { chromium, type Browser, type ConsoleMessage, type Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { DEFAULT_INITIALISATION, installEditorStandIn } from "../tests/editorStandIn";

export const distDir = resolve(process.env.VELMORA_WEBUI_DIST ?? join(__dirname, "..", "dist"));
export const screenshotDir = resolve(process.env.VELMORA_SCREENSHOTS ?? join(__dirname, "..", "test-artifacts"));

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "application/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".webp": "image/webp",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
};

export async function serveDist(): Promise<{ server: Server; url: string }> {
  if (!existsSync(join(distDir, "index.html")))
    throw new Error(`no built page in ${distDir}: run 'npm run build' first`);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    const file = join(distDir, path === "/" ? "index.html" : path);
    if (!file.startsWith(distDir) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(res);
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return { server, url: `http://127.0.0.1:${port}/` };
}

let profile: string | undefined;

export async function launchBrowser(): Promise<Browser> {
  profile = mkdtempSync(join(tmpdir(), "velmora-chromium-"));
  return chromium.launch({
    executablePath: process.env.VELMORA_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--font-render-hinting=none",
    ],
  });
}

export function removeProfile(): void {
  if (profile) rmSync(profile, { recursive: true, force: true });
}

export interface EditorStandIn {
  initialisation?: Record<string, unknown>;
}

export interface OpenedPage {
  page: Page;
  errors: string[];
  // every console line, errors included, for tests that wait on what the page logged
  logs: string[];
  sent(): Promise<{ eventId: string; payload: unknown }[]>;
}

export async function openPage(
  browser: Browser,
  url: string,
  options: {
    width?: number;
    // 794 for a window sized for the advanced panel
    designHeight?: number;
    standIn?: EditorStandIn | null;
    query?: string;
    before?: () => void;
  } = {},
): Promise<OpenedPage> {
  const width = options.width ?? 1000;
  const height = Math.round((width * (options.designHeight ?? 494)) / 1000);
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  const errors: string[] = [];
  const logs: string[] = [];
  page.on("console", (m: ConsoleMessage) => {
    logs.push(m.text());
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(String(e)));
  if (options.standIn !== null && options.standIn !== undefined) {
    const parameters = JSON.parse(readFileSync(join(__dirname, "..", "src", "params", "parameters.json"), "utf8"));
    const initialisation = { ...DEFAULT_INITIALISATION, ...options.standIn.initialisation };
    await page.addInitScript(installEditorStandIn, { parameters, initialisation });
  }
  if (options.before) await page.addInitScript(options.before);
  await page.goto(url + (options.query ?? ""));
  await page.waitForSelector(".main-card");
  await page.evaluate(() => document.fonts.ready);
  return {
    page,
    errors,
    logs,
    sent: () => page.evaluate(() => (window as unknown as { __sent: { eventId: string; payload: unknown }[] }).__sent),
  };
}

export function screenshotPath(name: string): string {
  mkdirSync(screenshotDir, { recursive: true });
  return join(screenshotDir, name);
}

// One server and one browser for a test file: `session.url` and
// `session.browser` once the file's tests run.
export function useBrowserSession(): { url: string; browser: Browser } {
  const session = {} as { url: string; browser: Browser; server: Server };
  beforeAll(async () => {
    const served = await serveDist();
    session.server = served.server;
    session.url = served.url;
    session.browser = await launchBrowser();
  });
  afterAll(async () => {
    await session.browser?.close();
    session.server?.close();
    removeProfile();
  });
  return session;
}

export type Sent = { eventId: string; payload: unknown }[];

// Runs a test on a page and closes it, passed or failed.
export async function withPage<T>(opened: Promise<OpenedPage>, run: (p: OpenedPage) => Promise<T>): Promise<T> {
  const p = await opened;
  try {
    return await run(p);
  } finally {
    await p.page.context().close();
  }
}

// Waits on what the page has sent, never on a fixed time alone.
export async function waitForSent(p: OpenedPage, predicate: (sent: Sent) => boolean, what: string): Promise<Sent> {
  const deadline = Date.now() + 5000;
  for (;;) {
    const sent = await p.sent();
    if (predicate(sent)) return sent;
    if (Date.now() > deadline)
      throw new Error(`timed out waiting for ${what}: ${JSON.stringify(sent.filter((m) => !m.eventId.startsWith("__juce__")))}`);
    await p.page.waitForTimeout(20);
  }
}

// Before asserting that something did NOT happen: resolves once the page has
// painted twice since the last input (so its handlers and the renders they
// caused have run) and every page timer due within `ms` has fired. Timers fire
// in the order of their deadlines, so this holds however slow the machine is,
// where a fixed wait on the test's side does not.
export async function pageSettled(p: OpenedPage, ms = 0): Promise<void> {
  await p.page.evaluate(
    (delay) =>
      new Promise<void>((resolve) =>
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, delay))),
      ),
    ms,
  );
}

// Resolves after the page has shown `frames` animation frames: long enough for
// any frame loop that is still running to have drawn.
export async function pageFrames(p: OpenedPage, frames: number): Promise<void> {
  await p.page.evaluate(
    (n) =>
      new Promise<void>((resolve) => {
        let left = n;
        const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }),
    frames,
  );
}
