/*
 * Installs the stop-signal handlers, then passes the arguments after the program name to run,
 * along with the standard streams and whether stderr is a terminal.
 */
#include "Run.h"
#include "StopSignals.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    velmora::cli::catchStopSignals();

    const std::vector<std::string> args(argv + 1, argv + argc);
    velmora::cli::Io io { std::cout, std::cerr, isatty(STDERR_FILENO) != 0 };
    return velmora::cli::run(args, io);
}
