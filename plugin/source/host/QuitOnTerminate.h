#pragma once

// A session manager closes the standalone app with SIGTERM. Caught, the
// signal asks the app to quit as closing its window does, so the settings
// and the plug-in's state are saved on the way out. Only the standalone app
// installs it: in a host, SIGTERM is the host's business.
namespace velmora::host
{

// Replaces SIGTERM's default action with a flag, once: a second SIGTERM
// ends the app as usual. Safe to call more than once.
void catchTerminateSignal();

// Whether SIGTERM has arrived since catchTerminateSignal; reading it clears it.
bool takeTerminateRequest();

} // namespace velmora::host
