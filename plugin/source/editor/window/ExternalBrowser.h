#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane
{

// The first `program` found in the folders of `searchPath` (PATH's form),
// by its absolute path. Relative entries (the empty one and "." among them:
// the working folder) are passed over, and so are folders that anyone may
// write to, as are entries that are not executable files.
std::optional<std::string> findProgram(const std::string& program, const std::string& searchPath);

// Starts argv[0] with these arguments and no shell, detached from the host:
// in a session of its own, with /dev/null as its input and output, none of
// the host's other descriptors, default signal handling, and reaped by the
// system rather than left as a child of the host. False when it could not
// be started.
bool launchDetached(const std::vector<std::string>& argv);

// Opens a URL in the user's browser through xdg-open.
bool openInBrowser(const std::string& url);

} // namespace korvane
