// Runs a command in a child process of its own, so that its peak memory is
// its own: the peak resident size, the wall time and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct ChildOutcome {
    double peakMiB = -1;  // -1: the child could not run
    double seconds = 0;
    int exitCode = -1;    // -1: killed by a signal
    bool Ok() const { return peakMiB >= 0 && exitCode == 0; }
};

// Runs argv with its output thrown away; threads, when given, sets
// LUMERIS_LISTING_THREADS for it.
inline ChildOutcome RunChild(const std::vector<std::string>& args, const char* threads = nullptr)
{
    ChildOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return outcome;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        if (threads != nullptr) ::setenv("LUMERIS_LISTING_THREADS", threads, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

} // namespace bench
