#pragma once

#include "CommandLine.h"
#include "Io.h"

namespace velmora::cli
{

// A stop signal (StopSignals.h) ends a render early: its partial output is
// removed and the status is 128 + the signal's number.
int runRender(const RenderOptions& options, Io& io);

} // namespace velmora::cli
