/* Loaded with LD_PRELOAD, makes dlopen() fail for some libraries so that a
 * test sees the machine a user may have:
 *
 *   VELMORA_HIDE_LIBRARIES=unversioned  hides "libfoo.so" names given without
 *       a folder (those come only with -dev packages), keeping the versioned
 *       "libfoo.so.N" that runtime packages install;
 *   VELMORA_HIDE_LIBRARIES=webkit       hides WebKitGTK altogether.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

static int endsWith(const char* text, const char* tail)
{
    size_t n = strlen(text), m = strlen(tail);
    return n >= m && strcmp(text + n - m, tail) == 0;
}

static int hidden(const char* name)
{
    const char* mode = getenv("VELMORA_HIDE_LIBRARIES");
    if (name == NULL || mode == NULL || strchr(name, '/') != NULL)
        return 0;
    if (strcmp(mode, "unversioned") == 0)
        return endsWith(name, ".so");
    if (strcmp(mode, "webkit") == 0)
        return strstr(name, "webkit2gtk") != NULL || strstr(name, "javascriptcoregtk") != NULL;
    return 0;
}

void* dlopen(const char* name, int flags)
{
    static void* (*real)(const char*, int) = NULL;
    if (real == NULL)
        real = (void* (*)(const char*, int)) dlsym(RTLD_NEXT, "dlopen");
    if (hidden(name))
        return NULL;
    return real(name, flags);
}
