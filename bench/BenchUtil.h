// Small helpers shared by the benchmarks: timing, warm reads, data folder.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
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

// What a child process did: its peak resident size (its own, or that of a
// descendant it waited for, whichever is larger), its wall time and its
// standard output.
struct ChildOutcome {
    double peakMiB = -1;  // -1: it failed or did not end with 0
    double seconds = 0;
    std::string output;
};

// Runs args (a program and its arguments) in a child process, with the
// environment variables of env set, standard error kept.
inline ChildOutcome RunChild(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& env = {})
{
    ChildOutcome outcome;
    int out[2];
    if (::pipe(out) != 0) return outcome;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return outcome;
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], STDOUT_FILENO);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) outcome.output.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
    return outcome;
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

} // namespace bench
