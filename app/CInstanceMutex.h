// The single-instance holder: a machine-wide name held for the life of the process.
#pragma once

#include <cstdint>

// The name every copy of the program takes.
inline constexpr char kInstanceMutexName[] = "Global\\{CORVANELUMERISRECV1.0_EXE_RUNNING1}";

// Holds the name as a socket in the abstract Unix namespace: shared by all
// users of the machine and released by the system when the process dies, so a
// crashed copy never blocks the next start.
class CInstanceMutex {
public:
    static constexpr std::uint32_t kErrorAlreadyExists = 183;

    // Takes the name at once and keeps the result: 0, kErrorAlreadyExists when
    // another holder has it, or the system's error code of another failure.
    explicit CInstanceMutex(const char* name);
    ~CInstanceMutex();
    CInstanceMutex(const CInstanceMutex&) = delete;
    CInstanceMutex& operator=(const CInstanceMutex&) = delete;

    // true only when the name was held already; other failures let the copy start.
    bool IsAlreadyRunning() const { return m_lastError == kErrorAlreadyExists; }
    std::uint32_t LastError() const { return m_lastError; }

private:
    std::uint32_t m_lastError = 0;
    int m_handle = -1;  // the bound socket; -1 once closed or when not held
};
