#pragma once

#include <unistd.h>

#include <fstream>

namespace zhuxi::test {

/// The process's resident memory in MiB, from /proc; 0 where it cannot be read.
inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace zhuxi::test
