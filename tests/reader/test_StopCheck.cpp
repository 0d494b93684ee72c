// Giving up a long extraction or parse between its steps when the work is no
// longer wanted, counted in steps asked, not in time.
#include "reader/COlmItemReader.h"
#include "tests/reader/ScanFixture.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace {

// A stop that says "stop" from its calls-th question on (0: never).
struct CountingStop {
    explicit CountingStop(int calls) : from(calls) {}
    reader::StopCheck Check()
    {
        return [this] { return ++asked >= from && from > 0; };
    }
    int from;
    int asked = 0;
};

// An archive of two entries: deflated, then stored.
std::string DeflatedThenStored(const std::string& deflatedContent, const std::string& storedContent)
{
    testsupport::ZipEntryOptions deflated;
    deflated.method = testsupport::ZipMethod::Deflated;
    testsupport::ZipWriter zip;
    zip.Add("deflated.xml", deflatedContent, deflated);
    zip.Add("stored.xml", storedContent);
    return zip.Finish();
}

TEST(StopCheck, ExtractionGivesUpBetweenItsSteps)
{
    // 64 MiB of one letter deflates to some 64 KB: thousands of output
    // windows from a handful of input steps. 8 MiB stored: eight reads.
    readertest::ScannedBytes scan(
        DeflatedThenStored(std::string(std::size_t{64} << 20, 'a'), std::string(std::size_t{8} << 20, 'b')));
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.Entries().size(), 2u);

    struct Case {
        std::size_t entry;
        int stopAt;
    };
    for (const Case c : {Case{0, 1}, Case{0, 40}, Case{1, 1}, Case{1, 3}}) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << ", stop at question " << c.stopAt);
        CountingStop stop(c.stopAt);
        EXPECT_FALSE(scan.scanner.ExtractEntry(scan.Entries()[c.entry], u"", stop.Check()).has_value());
        EXPECT_EQ(stop.asked, c.stopAt);
    }

    // Asked all along but never told to stop: the whole content.
    for (std::size_t entry = 0; entry < 2; ++entry) {
        CountingStop never(0);
        const auto buffer = scan.scanner.ExtractEntry(scan.Entries()[entry], u"", never.Check());
        ASSERT_TRUE(buffer.has_value());
        EXPECT_EQ(buffer->size(), scan.Entries()[entry].uncompressedSize + 1);
        EXPECT_GT(never.asked, entry == 0 ? 4000 : 7);
    }
}

// Pages this thread has touched for the first time so far.
[[maybe_unused]] long TouchedPages()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// An extraction fills its block as the content comes: stopped at its first
// questions it has touched little of it. A block zeroed whole first would
// have touched every page before the first question.
TEST(StopCheck, AStoppedExtractionHasTouchedLittleOfItsBlock)
{
#if defined(LUMERIS_OWN_ALLOCATOR)
    GTEST_SKIP() << "the sanitizers' allocator touches blocks of its own";
#else
    const std::string content(std::size_t{64} << 20, 'c');  // 16,384 pages
    readertest::ScannedBytes scan(DeflatedThenStored(content, content));
    ASSERT_TRUE(scan.ok);
    for (const std::size_t entry : {0, 1}) {
        SCOPED_TRACE(entry);
        CountingStop stop(2);  // the second question comes after 1 MiB stored or 16 KB inflated
        const long before = TouchedPages();
        EXPECT_FALSE(scan.scanner.ExtractEntry(scan.Entries()[entry], u"", stop.Check()).has_value());
        EXPECT_LT(TouchedPages() - before, 1024);
    }
#endif
}

// Whether this system backs a block with huge pages when asked to.
[[maybe_unused]] bool HugePagesOnRequest()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[always]") != std::string::npos || text.find("[madvise]") != std::string::npos;
}

// A large entry's block is faulted in huge pages where the system has them:
// one fault a 4 KiB page made extracting hundreds of megabytes take seconds
// before the first element could be read.
TEST(StopCheck, AWholeExtractionFaultsItsBlockInLargePages)
{
#if defined(LUMERIS_OWN_ALLOCATOR)
    GTEST_SKIP() << "the sanitizers' allocator places blocks of its own";
#else
    if (!HugePagesOnRequest()) GTEST_SKIP() << "no huge pages on request here";
    const std::string content(std::size_t{64} << 20, 'c');  // 16,384 pages of 4 KiB
    readertest::ScannedBytes scan(DeflatedThenStored(content, content));
    ASSERT_TRUE(scan.ok);
    for (const std::size_t entry : {0, 1}) {
        SCOPED_TRACE(entry);
        const long before = TouchedPages();
        const auto buffer = scan.scanner.ExtractEntry(scan.Entries()[entry], u"");
        ASSERT_TRUE(buffer.has_value());
        EXPECT_LT(TouchedPages() - before, 4096);
    }
#endif
}

// Many small elements: the nesting check before the parse walks them all.
std::string ManyElements(std::size_t count)
{
    std::string text = "<emails>";
    for (std::size_t i = 0; i < count; ++i) text += "<e>" + std::to_string(i) + "</e>";
    return text + "</emails>";
}

EntryBuffer BufferOf(const std::string& text)
{
    EntryBuffer buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

TEST(StopCheck, TheParseGivesUpBeforeTheParserRuns)
{
    const std::string text = ManyElements(100'000);
    COlmItemReader reader;
    for (const int stopAt : {1, 2, 5}) {
        SCOPED_TRACE(stopAt);
        CountingStop stop(stopAt);
        EXPECT_EQ(reader.ParseItemXml(BufferOf(text), static_cast<int>(text.size()), stop.Check()), 0);
        EXPECT_EQ(reader.m_document.RootElement(), nullptr);
        EXPECT_LE(stop.asked, stopAt + 1);  // once more after the nesting check
    }
    CountingStop never(0);
    ASSERT_EQ(reader.ParseItemXml(BufferOf(text), static_cast<int>(text.size()), never.Check()), 1);
    EXPECT_NE(reader.m_document.RootElement(), nullptr);
    EXPECT_GT(never.asked, 10);  // also during the nesting check
}

} // namespace

namespace {

// Read child by child, a collection is given up between two children.
TEST(StopCheck, AReadChildByChildGivesUpBetweenChildren)
{
    const std::string text = ManyElements(100'000);
    COlmItemReader reader;
    std::uint32_t visited = 0;
    const auto visit = [&visited](const TiXmlElement*, std::uint32_t ordinal) {
        visited = ordinal;
        return true;
    };
    const auto read = reader.ParseItemXmlChildren(BufferOf(text), static_cast<int>(text.size()), visit,
                                                  [&visited] { return visited >= 10; });
    EXPECT_EQ(read, COlmXmlDocument::ChildRead::Failed);
    EXPECT_EQ(visited, 10u);
    EXPECT_EQ(reader.m_document.FirstChild(), nullptr);
}

} // namespace
