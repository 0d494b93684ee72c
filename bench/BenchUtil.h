// Small helpers shared by the benchmarks: timing, warm reads, data folder.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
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

} // namespace bench
