// olm-inspect stops at the first failed write of its output: no command goes on making
// output no one will read (a reader that has gone, with SIGPIPE ignored).
#include "tests/support/ScratchFile.h"
#include "tests/support/ZipWriter.h"
#include "tools/olm-inspect/InspectCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<std::size_t> g_allocations{0};

} // namespace

// Every allocation of the process is counted: the work a command does is seen
// in what it allocates.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

constexpr int kRecords = 2000;

// An archive whose listing, one entry and its records each make far more
// output than a reader that closes after 100 bytes takes.
std::string ManyRecords()
{
    std::string contacts = "<?xml version=\"1.0\"?><contacts>";
    for (int i = 0; i < kRecords; ++i)
        contacts += "<contact><OPFContactCopyFirstName>Ann " + std::to_string(i) +
                    "</OPFContactCopyFirstName><OPFContactCopyLastName>Berg</OPFContactCopyLastName></contact>";
    contacts += "</contacts>";
    testsupport::ZipWriter zip;
    zip.Add("Local/Address Book/Contacts.xml", contacts);
    for (int i = 0; i < kRecords; ++i)
        zip.Add("Local/Inbox/message_" + std::to_string(i) + ".xml", "<emails/>");
    return zip.Finish();
}

// Standard output taken by a reader that closes after 100 bytes: every write
// after that fails as into a closed pipe. Remembers how many allocations the
// process had made at the first failed write.
class ClosingReader {
public:
    ClosingReader()
    {
        m_stream = ::fopencookie(this, "w", {nullptr, &ClosingReader::Write, nullptr, nullptr});
        std::setvbuf(m_stream, nullptr, _IONBF, 0);
        m_saved = stdout;
        stdout = m_stream;
    }
    ~ClosingReader()
    {
        stdout = m_saved;
        std::fclose(m_stream);
    }
    ClosingReader(const ClosingReader&) = delete;
    ClosingReader& operator=(const ClosingReader&) = delete;

    bool Failed() const { return m_failedAt != 0; }
    std::size_t AllocationsSinceTheFailure() const { return g_allocations.load() - m_failedAt; }

private:
    // Takes what fits in the first 100 bytes; a write that does not fit
    // whole has failed. Nothing written is 0: the stream mishandles -1.
    static ssize_t Write(void* cookie, const char*, std::size_t size)
    {
        auto* self = static_cast<ClosingReader*>(cookie);
        const std::size_t taken = std::min(size, kTaken - self->m_taken);
        self->m_taken += taken;
        if (taken < size) {
            if (self->m_failedAt == 0) self->m_failedAt = g_allocations.load();
            errno = EPIPE;
        }
        return static_cast<ssize_t>(taken);
    }

    static constexpr std::size_t kTaken = 100;
    std::FILE* m_stream = nullptr;
    std::FILE* m_saved = nullptr;
    std::size_t m_taken = 0;
    std::size_t m_failedAt = 0;
};

// Standard error gathered in memory while it lives.
class CapturedErrors {
public:
    CapturedErrors() : m_stream(::open_memstream(&m_text, &m_size)), m_saved(stderr) { stderr = m_stream; }
    ~CapturedErrors()
    {
        Text();
        std::free(m_text);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    // Ends the capture; what was written.
    std::string Text()
    {
        if (m_stream != nullptr) {
            stderr = m_saved;
            std::fclose(m_stream);
            m_stream = nullptr;
        }
        return std::string(m_text, m_size);
    }

private:
    char* m_text = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_stream;
    std::FILE* m_saved;
};

struct Outcome {
    int status = 0;
    std::string errors;
    bool failed = false;                    // a write failed
    std::size_t allocationsAfterIt = 0;     // what the command did after that
};

// Runs the command with its output to a reader that closes after 100 bytes.
Outcome RunIntoClosingReader(const std::vector<std::string>& args)
{
    Outcome outcome;
    ClosingReader reader;
    CapturedErrors errors;
    outcome.status = inspect::Run(args);
    outcome.errors = errors.Text();
    outcome.failed = reader.Failed();
    outcome.allocationsAfterIt = reader.AllocationsSinceTheFailure();
    return outcome;
}

TEST(InspectOutput, EveryCommandStopsAtTheFirstFailedWrite)
{
    const testsupport::ScratchFile archive("inspect-output.olm", ManyRecords());
    const std::string path = archive.Path().string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"items", path, "0"}, "olm-inspect: cannot write the records\n"},
        {{"list", path}, "olm-inspect: cannot write the list\n"},
        {{"cat", path, "0"}, "olm-inspect: cannot write the content\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome outcome = RunIntoClosingReader(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, c.message);
        ASSERT_TRUE(outcome.failed);
        // Making the rest would take an allocation or more per record.
        EXPECT_LT(outcome.allocationsAfterIt, std::size_t{kRecords / 10});
    }
}

} // namespace
