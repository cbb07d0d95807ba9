#include "host/AudioThreadWatch.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);
}

namespace
{
thread_local bool watching = false;
thread_local audio_thread_watch::Counts counts;

using MutexCall = int (*)(pthread_mutex_t*);
using CondWait = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWait = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);

MutexCall realLock = nullptr;
MutexCall realTryLock = nullptr;
CondWait realCondWait = nullptr;
CondTimedWait realCondTimedWait = nullptr;

// Looked up before main, while one thread runs: the first lock of the process
// may come before any code of ours.
__attribute__((constructor)) void findRealCalls()
{
    // backtrace loads its unwinder on first use, which must not happen inside
    // an allocation.
    void* frame = nullptr;
    backtrace(&frame, 1);
    realLock = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    realTryLock = reinterpret_cast<MutexCall>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
    // Plain dlsym would give the condition calls' oldest ABI.
    realCondWait = reinterpret_cast<CondWait>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    realCondTimedWait = reinterpret_cast<CondTimedWait>(dlvsym(RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
}

const char* pluginLibrary = nullptr;

// Whether the code of the plug-in's library is on the stack: an allocation
// made by the host's own side of the call (JUCE's hosting code growing its
// event buffers) is the host's business, not the plug-in's.
bool pluginOnStack()
{
    if (pluginLibrary == nullptr)
        return true;
    void* frames[32];
    const int depth = backtrace(frames, 32);
    for (int i = 0; i < depth; ++i)
    {
        Dl_info info {};
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr &&
            std::strstr(info.dli_fname, pluginLibrary) != nullptr)
            return true;
    }
    return false;
}

// With VELMORA_WATCH_TRACE set, the stacks of the first allocation and the
// first lock the plug-in makes inside a Scope go to stderr, to find where
// they come from.
void countAllocation()
{
    if (!watching)
        return;
    watching = false; // what follows may itself allocate
    if (!pluginOnStack())
        ++counts.hostAllocations;
    else if (counts.allocations++ == 0 && std::getenv("VELMORA_WATCH_TRACE") != nullptr)
    {
        void* frames[48];
        backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
    }
    watching = true;
}
} // namespace

namespace audio_thread_watch
{
Scope::Scope()
{
    watching = true;
    ++counts.calls;
}

Scope::~Scope()
{
    watching = false;
}

Counts counted()
{
    return counts;
}

void setPluginLibrary(const char* nameFragment)
{
    pluginLibrary = nameFragment;
}
} // namespace audio_thread_watch

extern "C"
{
    void* malloc(size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc(p, size);
    }

    void* memalign(size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, size_t alignment, size_t size) noexcept
    {
        countAllocation();
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }

    void free(void* p) noexcept
    {
        if (watching && p != nullptr)
        {
            watching = false;
            ++(pluginOnStack() ? counts.frees : counts.hostFrees);
            watching = true;
        }
        __libc_free(p);
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        if (realLock == nullptr)
            findRealCalls();
        if (!watching)
            return realLock(mutex);
        // A lock that is free is taken at once; only one held elsewhere makes the
        // audio thread wait.
        watching = false; // the stack walk may take locks of its own
        const bool plugins = pluginOnStack();
        watching = true;
        if (plugins && counts.locks == 0 && std::getenv("VELMORA_WATCH_TRACE") != nullptr)
        {
            watching = false;
            void* frames[48];
            backtrace_symbols_fd(frames, backtrace(frames, 48), 2);
            watching = true;
        }
        if (realTryLock(mutex) == 0)
        {
            ++(plugins ? counts.locks : counts.hostLocks);
            return 0;
        }
        ++(plugins ? counts.waits : counts.hostWaits);
        return realLock(mutex);
    }

    int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        if (watching)
            ++counts.waits;
        return realCondWait(condition, mutex);
    }

    int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
    {
        if (watching)
            ++counts.waits;
        return realCondTimedWait(condition, mutex, until);
    }
}
