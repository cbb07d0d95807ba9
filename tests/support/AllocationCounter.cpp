#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORA_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

inline void noteAllocation()
{
    if (counting)
        ++allocations;
}
} // namespace

#if VELMORA_SANITIZER_ALLOCATOR

// Under AddressSanitizer or ThreadSanitizer, the sanitizer's allocator serves
// malloc and operator new alike, and a malloc of our own would bypass it: its
// checks lost, and memory one allocator gave freed by the other. Its hook,
// called on every allocation it makes, counts instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace
{
void onMalloc(const volatile void*, std::size_t)
{
    noteAllocation();
}

void onFree(const volatile void*)
{
}

void installHooks()
{
    [[maybe_unused]] static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
}
} // namespace

#else

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);
}

extern "C"
{
    void* malloc(std::size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *result = __libc_memalign(alignment, size);
        return *result == nullptr ? ENOMEM : 0;
    }

    void free(void* pointer)
    {
        __libc_free(pointer);
    }
}

namespace
{
void installHooks()
{
}
} // namespace

#endif

namespace velmora::test
{

AllocationScope::AllocationScope()
{
    installHooks();
    allocations = 0;
    counting = true;
}

AllocationScope::~AllocationScope()
{
    counting = false;
}

std::size_t AllocationScope::count() const
{
    return allocations;
}

} // namespace velmora::test
