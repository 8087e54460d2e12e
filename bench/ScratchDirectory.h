/*
 * Makes a uniquely named folder under the system's temporary directory and ties it to the object's
 * lifetime, so whatever uses the path must be finished before the object is destroyed.
 */
#pragma once
// A temporary folder of one benchmark run, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace bench_support {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const char* prefix = "kinroll-bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        // mkdtemp writes the real name over the six X's in place, so it needs this writable
        // buffer.
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~ScratchDirectory() { std::filesystem::remove_all(m_path); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace bench_support
