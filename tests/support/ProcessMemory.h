#pragma once

#include <fstream>
#include <string>

// This process's resident memory in KiB (VmRSS), or -1 where /proc has none.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long value = -1;
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}
