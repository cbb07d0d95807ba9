#pragma once

#include <cstdint>

// Counts, on the thread that asks, what an audio callback must never do:
// allocate or free memory, and wait (a contended mutex, a condition
// variable). The rough host wraps each processBlock of the loaded plug-in in
// a Scope; outside one nothing is counted. It works by defining malloc and
// friends and the pthread calls in the host program, which the dynamic linker
// puts ahead of the C library for the plug-in's code too.
namespace audio_thread_watch
{

struct Counts
{
    std::uint64_t allocations = 0; // malloc, calloc, realloc, aligned allocations (operator new among them)
    std::uint64_t frees = 0;
    std::uint64_t locks = 0; // mutexes taken that were free (no wait)
    std::uint64_t waits = 0; // mutexes that were held by another thread, condition waits
    // Made with no code of the plug-in's library on the stack (see
    // setPluginLibrary): the host's own side of the call.
    std::uint64_t hostAllocations = 0;
    std::uint64_t hostFrees = 0;
    std::uint64_t hostLocks = 0;
    std::uint64_t hostWaits = 0;
    std::uint64_t calls = 0; // Scopes opened
};

class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Everything counted inside a Scope on this thread so far.
Counts counted();

// Allocations and frees count as the plug-in's only with a frame of the
// shared object whose path contains this on the stack. Unset, all do.
void setPluginLibrary(const char* nameFragment);

} // namespace audio_thread_watch
