/* Loaded with LD_PRELOAD: memfd_create() fails as it does on a kernel or in a
 * sandbox without it, so that the web view's helper process has to start the
 * other way. */
#define _GNU_SOURCE
#include <errno.h>
#include <sys/mman.h>

int memfd_create(const char* name, unsigned int flags)
{
    (void)name;
    (void)flags;
    errno = ENOSYS;
    return -1;
}
