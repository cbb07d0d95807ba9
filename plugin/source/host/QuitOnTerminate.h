#pragma once

// A session manager closes the standalone app with SIGTERM, a closed terminal
// sends SIGHUP and Ctrl+C SIGINT. Caught, each asks the app to quit as
// closing its window does, so the settings and the plug-in's state are saved
// on the way out. Only the standalone app installs it: in a host, these
// signals are the host's business.
namespace velmora::host
{

// Replaces the default action of SIGTERM, SIGINT and SIGHUP (and JUCE's own
// Ctrl+C handler, which quits without saving) with a flag, once per signal:
// a second one ends the app as usual. Safe to call more than once.
void catchQuitSignals();

// Whether one of them has arrived since catchQuitSignals; reading it clears it.
bool takeQuitRequest();

// Sends SIGTERM, SIGINT and SIGHUP to `handler` instead, once each: the next
// one of a kind takes its default action. For programs of ours with a quit
// of their own (the command-line tool).
void catchQuitSignalsWith(void (*handler)(int));

} // namespace velmora::host
