// Small helpers shared by the benchmarks: timing, warm reads, data folder.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Seconds taken by one call of f.
inline double Time(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Benchmark data at path, made once: write fills a file beside it, which
// takes its name only when complete, so a run cut short leaves no half file.
inline std::filesystem::path MadeOnce(const std::filesystem::path& path,
                                      const std::function<void(const std::filesystem::path&)>& write)
{
    if (std::filesystem::exists(path)) return path;
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    std::filesystem::path partial = path;
    partial += ".part";
    write(partial);
    std::filesystem::rename(partial, path);
    return path;
}

// Where generated benchmark data lives: the first argument, or the build folder.
inline std::filesystem::path DataDir(int argc, char** argv)
{
    std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(LUMERIS_BENCH_DATA_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}

// This process's peak resident size so far, in MiB.
inline double OwnPeakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// This process's resident size now, in MiB.
inline double ResidentMiB()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    long pages = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / double(1 << 20) : -1;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when missing.
inline long StatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// Resets the peak resident size to the current one.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
