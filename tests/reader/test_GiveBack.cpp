// The heaps' free memory goes back to the system once a reader lets go of an
// item that held much of it, whatever other readers do meanwhile, and not
// after every ordinary mail.
#include "reader/COlmItemReader.h"
#include "reader/ItemFiles.h"
#include "tests/reader/ItemXmlFixture.h"
#include "tests/support/OlmSampleXml.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_givenBack{0};
} // namespace

#if defined(__GLIBC__)
// The C library's give-back, counted.
extern "C" int malloc_trim(size_t pad) __THROW
{
    ++g_givenBack;
    using Trim = int (*)(size_t);
    static const auto real = reinterpret_cast<Trim>(::dlsym(RTLD_NEXT, "malloc_trim"));
    return real != nullptr ? real(pad) : 0;
}
#endif

namespace {

using testsupport::ResidentBytes;

// A mail of 100,000 attachments: 6 MB of text, whose parse the checks count
// at some 80 MB.
std::string ManyAttachments(bool whole = true)
{
    std::string mail = "<emails><email><OPFMessageCopySubject>Scans</OPFMessageCopySubject>"
                       "<OPFMessageCopyAttachmentList>";
    for (int i = 0; i < 100'000; ++i)
        mail.append("<messageAttachment OPFAttachmentName=\"scan-").append(std::to_string(i)).append(".pdf\"/>");
    return mail + "</OPFMessageCopyAttachmentList></email>" + (whole ? "</emails>" : "</emailz>");
}

// A row as the grid shows it: the subject and the first attachment names.
// Made after the parse, it lies above the item in its thread's heap.
std::string MailRow(COlmItemReader& reader)
{
    return reader::ReadMailItem(reader, [](const MessageRecord& m, int) {
        std::string row = m.subject ? *m.subject : std::string();
        for (std::size_t i = 0; m.attachments && i < 3 && i < m.attachments->size(); ++i)
            row += " " + m.attachments->at(i).name.value_or("");
        return row;
    });
}

#if defined(__GLIBC__)

// Each way of reading an item, twice over with one reader: an item
// that held much is given back each time it is let go, an ordinary mail of a
// megabyte never (its thread's next item reuses its memory).
TEST(GiveBack, AfterEachItemThatHeldMuchAndNoOther)
{
    testsupport::SampleRandom random(11);
    const std::string ordinaryMail = testsupport::MailXml(testsupport::MakeSampleMail(random, 0, 1300));
    ASSERT_GT(ordinaryMail.size(), std::size_t{1} << 20);
    const std::string large = ManyAttachments();
    const std::string failing = ManyAttachments(false);
    const std::string contacts = testsupport::ContactsXml(testsupport::MakeSampleContacts(random, 300));
    const std::string manyContacts = testsupport::PlainContactsXml(random, 24'000, true);
    ASSERT_GT(manyContacts.size(), std::size_t{16} << 20);

    const auto parsed = [](const std::string& text) {
        return [&text](COlmItemReader& reader) {
            if (itemtest::Parse(reader, text) == 1) {
                MailRow(reader);
                reader.ClearDocument();
            }
        };
    };
    const auto childByChild = [](const std::string& text) {
        return [&text](COlmItemReader& reader) {
            reader.ParseItemXmlChildren(itemtest::Entry(text), static_cast<int>(text.size()),
                                        [](TiXmlElement*, std::uint32_t) { return true; });
        };
    };
    struct Case {
        const char* name;
        std::function<void(COlmItemReader&)> read;
        int givenBack;  // of two reads
    };
    const Case cases[] = {
        {"ordinary mails of a megabyte", parsed(ordinaryMail), 0},
        {"a mail of 100,000 attachments", parsed(large), 2},
        {"the same mail, its last end tag wrong", parsed(failing), 2},
        // Parsed again before it is let go of: the next parse frees it.
        {"mails parsed one after another, then let go of", [&](COlmItemReader& reader) {
             itemtest::Parse(reader, large);
             itemtest::Parse(reader, ordinaryMail);
             reader.ClearDocument();
         }, 2},
        {"a contacts file of 300 contacts, child by child", childByChild(contacts), 0},
        {"a contacts file of 24,000 contacts, child by child", childByChild(manyContacts), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COlmItemReader reader;
        g_givenBack = 0;
        for (int i = 0; i < 2; ++i) c.read(reader);
        reader.ClearDocument();
        EXPECT_EQ(g_givenBack.load(), c.givenBack);
    }
}

// Two threads, each with its reader, read a large item each and keep its
// row, as the listing's decode threads do; one lets go of its item while the
// other still holds its own. Each gives back what it let go of, so that at the
// end the process holds little of what one item cost, in either order.
TEST(GiveBack, ReadersThatOverlapEachGiveBackTheirOwnItem)
{
    const std::string item = ManyAttachments();
    struct Step {
        int thread;
        bool parse;  // parse and make a row; otherwise let go of the item
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the first to parse lets go first", {{0, true}, {1, true}, {0, false}, {1, false}}},
        {"the last to parse lets go first", {{0, true}, {1, true}, {1, false}, {0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<COlmItemReader> readers(2);
        std::vector<std::string> rows(2);
        std::mutex mutex;
        std::condition_variable stepDone;
        std::size_t next = 0;
        std::size_t heldByOne = 0;  // while the first thread alone holds its item
        g_givenBack = 0;
        const std::size_t before = ResidentBytes();
        const auto run = [&](int t) {
            std::unique_lock lock(mutex);
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                if (c.steps[i].thread != t) continue;
                stepDone.wait(lock, [&] { return next == i; });
                COlmItemReader& reader = readers[static_cast<std::size_t>(t)];
                if (!c.steps[i].parse) {
                    reader.ClearDocument();
                } else if (itemtest::Parse(reader, item) == 1) {
                    rows[static_cast<std::size_t>(t)] = MailRow(reader);
                    const std::size_t now = ResidentBytes();
                    if (i == 0) heldByOne = now - std::min(before, now);
                }
                ++next;
                stepDone.notify_all();
            }
            // Both threads live to the end: each has a heap of its own.
            stepDone.wait(lock, [&] { return next == c.steps.size(); });
        };
        std::thread first(run, 0);
        std::thread second(run, 1);
        first.join();
        second.join();

        for (const std::string& row : rows) EXPECT_EQ(row, "Scans scan-0.pdf scan-1.pdf scan-2.pdf");
        EXPECT_EQ(g_givenBack.load(), 2);
#if !defined(LUMERIS_OWN_ALLOCATOR)
        const std::size_t after = ResidentBytes();
        ASSERT_GT(heldByOne, std::size_t{32} << 20);
        EXPECT_LT(after - std::min(after, before), heldByOne / 8) << "one item holds " << heldByOne;
#endif
    }
}

#endif

} // namespace
