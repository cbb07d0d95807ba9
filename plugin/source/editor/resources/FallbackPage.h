#pragma once

namespace velmora::resources
{

// The page served in place of the real one when the plug-in was built
// without its web UI (the embedded archive is empty or unreadable).
inline constexpr const char* kFallbackPage = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>VELMORA - WebUI not built</title>
<style>
  html, body { margin: 0; height: 100%; }
  body {
    background: #181617; color: #F5F3E0;
    font-family: system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
    display: grid; place-items: center; padding: 24px; box-sizing: border-box; text-align: center;
  }
  a { color: #62BEBE; }
  code { background: rgba(255, 255, 255, 0.08); padding: 2px 6px; border-radius: 4px; font-size: 0.9em; }
  h1 { font-weight: 500; letter-spacing: 0.04em; margin: 0 0 16px; }
  p { margin: 8px auto; opacity: 0.8; max-width: 520px; line-height: 1.5; }
</style>
</head>
<body>
<main>
<h1>VELMORA - WebUI not built</h1>
<p>The plug-in is running and processing audio, but its embedded web UI has not been built yet.</p>
<p>The page's source is in <code>webui/</code>; <code>make build</code> builds it (with
<code>npm ci</code> and <code>npm run build</code> there) and packs it into the plug-in.</p>
<p>For live-reload work, start the development server with <code>cd webui &amp;&amp; npm run dev</code> and configure
the plug-in with <code>-DVELMORA_WEB_DEV_SERVER=1</code>.</p>
</main>
</body>
</html>
)html";

} // namespace velmora::resources
