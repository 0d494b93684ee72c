// The snapshot file's bytes, and reading damaged and hostile snapshots.
#include "reader/RecoverySnapshot.h"
#include "tests/reader/ScanFixture.h"
#include "tests/support/ScratchFile.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace reader;

namespace {

// Writes the low width bytes of v, least significant first, and drops any higher bytes. So
// Le(0x2A, 4) is 2A 00 00 00, and Le(0xFFFFFFFF, 4) is four FF bytes.
std::string Le(std::uint64_t v, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// Each UTF-16 unit becomes two little-endian bytes, so the byte count is twice the unit count:
// u"D:\\a.olm" has 8 units and gives 16 bytes.
std::string Utf16(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) out += Le(c, 2);
    return out;
}

const ArchiveIdentity kIdentity = {0x0102030405060708ULL, -2, 0xF0E0D0C0B0A09080ULL};

// The trailer that names kIdentity, by hand.
std::string HandMadeTrailer()
{
    // An eight-byte tag, then the three identity fields as 8-byte little-endian values. The signed
    // middle field -2 is written as its two's-complement bit pattern 0xFFFFFFFFFFFFFFFE.
    return std::string("\x89LMRSARC", 8) + Le(0x0102030405060708ULL, 8) + Le(0xFFFFFFFFFFFFFFFEULL, 8) +
           Le(0xF0E0D0C0B0A09080ULL, 8);
}

// A view over the string's own bytes, not a copy, so the string must outlive the span.
std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Reads the snapshot file at path, which must read without a defect, and removes it.
RecoverySnapshot ReadSnapshotFile(const std::filesystem::path& path)
{
    // Uses EXPECT rather than ASSERT so the file is still closed and removed when reading fails.
    // The removal keeps the scratch folder from collecting files.
    RecoverySnapshot snapshot;
    platform::CFile file;
    EXPECT_TRUE(file.Open(path));
    const SnapshotError error = ReadRecoverySnapshot(file, snapshot);
    EXPECT_FALSE(error) << error.detail;
    file.Close();
    std::filesystem::remove(path);
    return snapshot;
}

// The second entry's first number is above 2^32, so all eight bytes of its field must be written.
// Its name mixes ASCII, an accented letter and a CJK character, each of them one UTF-16 unit.
const std::vector<OlmArchiveEntry> kEntries = {
    {u"Accounts/", 0x2A, 0, 0},
    {u"Accounts/Inbox/m\u00E9l\u65E5.xml", 0x1'0000'0001ULL, 300, 900},
};

// By hand: path "D:\a.olm" and the two entries above.
std::string HandMadeSnapshot()
{
    // Layout: a 4-byte path length in bytes, the path in UTF-16LE, then an 8-byte entry count.
    // Each record is three 8-byte numbers, a 4-byte name length in bytes, then the name.
    // "Accounts/" is 9 units, so 18 bytes; the second name is 23 units, so 46.
    std::string s = Le(16, 4) + Utf16(u"D:\\a.olm") + Le(2, 8);
    s += Le(0x2A, 8) + Le(0, 8) + Le(0, 8) + Le(18, 4) + Utf16(u"Accounts/");
    s += Le(0x1'0000'0001ULL, 8) + Le(300, 8) + Le(900, 8) + Le(46, 4) + Utf16(u"Accounts/Inbox/m\u00E9l\u65E5.xml");
    return s;
}

TEST(RecoverySnapshot, EncodesTheDocumentedLayout)
{
    const std::string bytes = EncodeRecoverySnapshot(u"D:\\a.olm", kEntries);
    EXPECT_EQ(bytes, HandMadeSnapshot());
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x10\0\0\0", 4));
    // The count begins at byte 20: 4 bytes of length plus 16 bytes of path.
    EXPECT_EQ(bytes.substr(20, 8), std::string("\x02\0\0\0\0\0\0\0", 8));
    // With no entries the bytes are only the length 2, "x" as two bytes and eight zero bytes of
    // count.
    EXPECT_EQ(EncodeRecoverySnapshot(u"x", {}), Le(2, 4) + Utf16(u"x") + Le(0, 8));
}

TEST(RecoverySnapshot, ReadsWhatWasWrittenThroughAFile)
{
    const std::filesystem::path path = testsupport::ScratchDir() / "round.OLMKEEP";
    // A path with a non-ASCII letter, read back through a real file rather than a byte span.
    ASSERT_TRUE(WriteRecoverySnapshot(path, u"/home/u/\u00C5rkiv.olm", kEntries));
    const RecoverySnapshot snapshot = ReadSnapshotFile(path);
    EXPECT_EQ(snapshot.archivePath, u"/home/u/\u00C5rkiv.olm");
    EXPECT_EQ(snapshot.entries, kEntries);

    // No entries at all: the path and a count of 0.
    RecoverySnapshot empty;
    const std::string bytes = EncodeRecoverySnapshot(u"a.olm", {});
    ASSERT_FALSE(ReadRecoverySnapshot(Bytes(bytes), empty));
    EXPECT_EQ(empty.archivePath, u"a.olm");
    EXPECT_TRUE(empty.entries.empty());
}

TEST(RecoverySnapshot, ReportsAFileThatCannotBeCreated)
{
    bool createFailed = false;
    std::string reason;
    // The folder does not exist, so creating the file fails. The call reports this through
    // createFailed and a reason text, here the system's message for a missing directory.
    EXPECT_FALSE(WriteRecoverySnapshot(testsupport::ScratchDir() / "no-such-folder" / "a.OLMKEEP", u"a", kEntries,
                                       std::nullopt, &createFailed, &reason));
    EXPECT_TRUE(createFailed);
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(RecoverySnapshot, TextsEndAtTheirFirstZeroAndOddLengthsKeepTheirLastByte)
{
    // The path length of 6 covers "ab" and a zero unit, so the path reads as "ab". The one
    // record's name length of 5 covers "cd" (4 bytes) and a lone byte "e"; that odd byte is kept
    // as a unit of its own, giving "cde".
    std::string s = Le(6, 4) + Utf16(u"ab") + Le(0, 2) + Le(1, 8);
    s += Le(1, 8) + Le(2, 8) + Le(3, 8) + Le(5, 4) + Utf16(u"cd") + "e";
    RecoverySnapshot snapshot;
    ASSERT_FALSE(ReadRecoverySnapshot(Bytes(s), snapshot));
    EXPECT_EQ(snapshot.archivePath, u"ab");
    ASSERT_EQ(snapshot.entries.size(), 1u);
    EXPECT_EQ(snapshot.entries[0], (OlmArchiveEntry{u"cde", 1, 2, 3}));
}

TEST(RecoverySnapshot, EveryTruncationIsReportedAndLeavesNothing)
{
    const std::string whole = HandMadeSnapshot();
    // Every prefix shorter than the whole, from 0 bytes up, must fail; the full length is left out
    // because it reads.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        RecoverySnapshot snapshot;
        // Pre-filled so the test shows that a failed read clears earlier contents.
        snapshot.archivePath = u"stale";
        const SnapshotError error = ReadRecoverySnapshot(Bytes(whole.substr(0, cut)), snapshot);
        ASSERT_TRUE(error);
        // The bytes come from memory, so no failure here may be of the I/O kind.
        EXPECT_NE(error.kind, SnapshotError::kIo);
        EXPECT_FALSE(error.detail.empty());
        EXPECT_TRUE(snapshot.archivePath.empty());
        EXPECT_TRUE(snapshot.entries.empty());
    }
}

TEST(RecoverySnapshot, BytesAfterTheLastAnnouncedRecordAreIgnored)
{
    const std::string whole = HandMadeSnapshot();
    // A well-formed record, but the count says 2, so it is never read.
    const std::string extraRecord = Le(7, 8) + Le(8, 8) + Le(9, 8) + Le(4, 4) + Utf16(u"zz");
    struct Case {
        const char* name;
        std::string trailer;
    };
    const Case cases[] = {
        {"junk", "junk"},
        {"one byte", std::string(1, '\0')},
        {"a whole record more than the count", extraRecord},
        {"a length running past the end", Le(0xFFFFFFFF, 4)},
        {"a megabyte", std::string(1 << 20, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoverySnapshot snapshot;
        const SnapshotError error = ReadRecoverySnapshot(Bytes(whole + c.trailer), snapshot);
        ASSERT_FALSE(error) << error.detail;
        EXPECT_EQ(snapshot.archivePath, u"D:\\a.olm");
        EXPECT_EQ(snapshot.entries, kEntries);
    }

    // The same through a file.
    const std::filesystem::path path = testsupport::ScratchDir() / "trailer.OLMKEEP";
    {
        // The stream closes at the end of this block, so every byte is written before the file is
        // read.
        std::ofstream out(path, std::ios::binary);
        out << whole << extraRecord;
    }
    EXPECT_EQ(ReadSnapshotFile(path).entries, kEntries);
}

TEST(RecoverySnapshot, HostileLengthsAndCountsAreRefusedBeforeAnythingIsAllocated)
{
    // A path of "ab": 4 bytes of text after its length.
    const std::string head = Le(4, 4) + Utf16(u"ab");
    // The three zero numbers of a record without its name length, which each case appends as it
    // needs.
    const std::string record = Le(0, 8) + Le(0, 8) + Le(0, 8);
    struct Case {
        const char* name;
        std::string bytes;
        SnapshotError::Kind kind;
        std::uint64_t entry;
        const char* detail;
    };
    // In "count one more", 28 bytes follow the count: room for one record of three 8-byte numbers
    // and a 4-byte length, not for two. In "second name cut", 56 bytes hold both records, so the
    // count passes. The second name then wants 2 bytes with none left, so entryIndex is 1 while
    // the message counts from 1. The foreign file's first four bytes, read as a length, ask for
    // more than the 36 bytes after them.
    const Case cases[] = {
        {"path length 4 GiB", Le(0xFFFFFFFF, 4) + "abcd", SnapshotError::kInconsistent, 0,
         "The archive path is longer than the file."},
        {"count 2^64-1", head + Le(~0ULL, 8) + record, SnapshotError::kInconsistent, 0,
         "The entry count 18446744073709551615 is more than the file can hold."},
        {"count one more than the records", head + Le(2, 8) + record + Le(0, 4), SnapshotError::kInconsistent, 0,
         "The entry count 2 is more than the file can hold."},
        {"name length 4 GiB", head + Le(1, 8) + record + Le(0xFFFFFFFF, 4) + "xy", SnapshotError::kInconsistent,
         0, "The name of entry 1 of 1 is longer than the file."},
        {"second name cut", head + Le(2, 8) + record + Le(0, 4) + record + Le(2, 4), SnapshotError::kInconsistent, 1,
         "The name of entry 2 of 2 is longer than the file."},
        {"a foreign file", "<html><body>not a snapshot</body></html>", SnapshotError::kInconsistent, 0,
         "The archive path is longer than the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoverySnapshot snapshot;
        const SnapshotError error = ReadRecoverySnapshot(Bytes(c.bytes), snapshot);
        // Checked first so that a mismatch prints the reader's own text.
        EXPECT_EQ(error.detail, c.detail);
        EXPECT_TRUE(snapshot.entries.empty());
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.entryIndex, c.entry);
    }
}

// A scan reads at most 1,024 bytes of a name, one UTF-16 unit a byte at
// most: a snapshot name longer than that came from no scan and is refused as
// damaged, while every name a scan gives still loads.
TEST(RecoverySnapshot, NamesLongerThanAScanGivesAreRefused)
{
    const std::size_t bound = COlmArchiveScanner::kMaxNameBytes;
    // A scan gives at most one unit per name byte and each unit takes two bytes, so the snapshot's
    // limit is twice the scan's.
    ASSERT_EQ(kSnapshotNameMaxBytes, bound * 2);
    // bound units, so exactly bound * 2 bytes.
    const std::u16string atBound = std::u16string(bound - 1, u'n') + u"/";
    struct Case {
        const char* name;
        std::string nameField;  // length and bytes of the second record's name
        bool refused;
    };
    // The declared length is measured, not the decoded text. The last case's text ends at "a/",
    // yet its declared bound * 2 + 2 bytes are still refused; an odd bound * 2 + 1 is refused as
    // well.
    const Case cases[] = {
        {"at the bound", Le(bound * 2, 4) + Utf16(atBound), false},
        {"at the bound, ending in zeros", Le(bound * 2, 4) + Utf16(u"a/") + std::string(bound * 2 - 4, '\0'), false},
        {"one byte more", Le(bound * 2 + 1, 4) + Utf16(atBound) + "x", true},
        {"one unit more", Le(bound * 2 + 2, 4) + Utf16(atBound + u"x"), true},
        {"one unit more, a zero first", Le(bound * 2 + 2, 4) + Utf16(u"a/") + std::string(bound * 2 - 2, '\0'), true},
    };
    // Path "ab", count 2, a first record (1, 2, 3) named "a", then the second record's numbers (4,
    // 5, 6). Each case adds that second record's name, so a refusal names entryIndex 1.
    const std::string head = Le(4, 4) + Utf16(u"ab") + Le(2, 8) + Le(1, 8) + Le(2, 8) + Le(3, 8) + Le(2, 4) +
                             Utf16(u"a") + Le(4, 8) + Le(5, 8) + Le(6, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoverySnapshot snapshot;
        const SnapshotError error = ReadRecoverySnapshot(Bytes(head + c.nameField), snapshot);
        if (!c.refused) {
            ASSERT_FALSE(error) << error.detail;
            ASSERT_EQ(snapshot.entries.size(), 2u);
            continue;
        }
        // An over-long name is kImplausible rather than kInconsistent: its bytes are present, but
        // no scan yields such a name.
        EXPECT_EQ(error.kind, SnapshotError::kImplausible);
        EXPECT_EQ(error.entryIndex, 1u);
        EXPECT_EQ(error.detail, "The name of entry 2 of 2 is longer than any archive's entry names.");
        EXPECT_TRUE(snapshot.entries.empty());
    }

    // The longest names a scan gives, by a plain and by a ZIP64 header (whose
    // UTF-8 decodes to fewer units than bytes), are saved and load again.
    testsupport::ZipWriter zip;
    testsupport::ZipEntryOptions zip64;
    zip64.zip64 = true;
    // bound bytes of ASCII give bound units.
    zip.Add(std::string(bound - 1, 'p') + "/", "");
    // bound - 3 letters plus one three-byte UTF-8 sequence make bound bytes, which decode to bound
    // - 2 units.
    zip.Add(std::string(bound - 3, 'z') + "\xE6\x97\xA5", "", zip64);
    zip.Add(std::string(bound + 1, 'x'), "");  // no header: its name is too long
    readertest::ScannedBytes scanned(zip.Finish());
    ASSERT_TRUE(scanned.ok);
    ASSERT_EQ(scanned.Entries().size(), 2u);
    EXPECT_EQ(scanned.Entries()[0].name.size(), bound);
    EXPECT_EQ(scanned.Entries()[1].name.size(), bound - 2);
    // Encoding exactly what the scan gave must load again unchanged.
    const std::string bytes = EncodeRecoverySnapshot(u"a.olm", scanned.Entries());
    RecoverySnapshot snapshot;
    const SnapshotError error = ReadRecoverySnapshot(Bytes(bytes), snapshot);
    ASSERT_FALSE(error) << error.detail;
    EXPECT_EQ(snapshot.entries, scanned.Entries());
}

// A snapshot names its archive in a trailer after the last record; one
// without it (saved before) reads as ever and names no archive.
TEST(RecoverySnapshot, TheTrailerNamesTheArchive)
{
    const std::string withTrailer = HandMadeSnapshot() + HandMadeTrailer();
    // The identity is optional; without it the encoding ends after the records, as before.
    EXPECT_EQ(EncodeRecoverySnapshot(u"D:\\a.olm", kEntries, kIdentity), withTrailer);
    EXPECT_EQ(EncodeRecoverySnapshot(u"D:\\a.olm", kEntries), HandMadeSnapshot());

    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ArchiveIdentity> archive;
    };
    // The last case puts 32 bytes shaped like a trailer after the records, but with a different
    // eight-byte tag. They are ignored like any other trailing bytes and name no archive.
    const Case cases[] = {
        {"with the trailer", withTrailer, kIdentity},
        {"bytes after the trailer", withTrailer + "junk", kIdentity},
        {"no trailer", HandMadeSnapshot(), std::nullopt},
        {"something else after the records", HandMadeSnapshot() + std::string("LMRSARC\x89", 8) + std::string(24, '\0'),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoverySnapshot snapshot;
        const SnapshotError error = ReadRecoverySnapshot(Bytes(c.bytes), snapshot);
        ASSERT_FALSE(error) << error.detail;
        EXPECT_EQ(snapshot.entries, kEntries);
        // archive is compared as an optional, so std::nullopt checks that no identity was set.
        EXPECT_EQ(snapshot.archive, c.archive);
    }

    // Through a file, as saved.
    const std::filesystem::path path = testsupport::ScratchDir() / "named.OLMKEEP";
    ASSERT_TRUE(WriteRecoverySnapshot(path, u"D:\\a.olm", kEntries, kIdentity));
    EXPECT_EQ(ReadSnapshotFile(path).archive, kIdentity);
}

// Cut anywhere, a snapshot with the trailer is damaged, even inside the tag:
// only the cut that takes the whole trailer away leaves an older snapshot.
TEST(RecoverySnapshot, EveryTruncationOfTheTrailerIsReported)
{
    const std::string records = HandMadeSnapshot();
    const std::string whole = records + HandMadeTrailer();
    // Starts one byte past the records, since a cut at exactly records.size() is a plain older
    // snapshot, and stops before the full length. Even one byte of the tag is reported, whereas a
    // single zero byte after the records is ignored as junk.
    for (std::size_t cut = records.size() + 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        RecoverySnapshot snapshot;
        const SnapshotError error = ReadRecoverySnapshot(Bytes(whole.substr(0, cut)), snapshot);
        EXPECT_EQ(error.kind, SnapshotError::kTruncated);
        EXPECT_EQ(error.detail, "The file ends inside the archive's identity.");
        // entryIndex is the entry count, 2, which points past the last record.
        EXPECT_EQ(error.entryIndex, 2u);
        EXPECT_TRUE(snapshot.entries.empty());
        // A failed read leaves no identity behind either.
        EXPECT_FALSE(snapshot.archive);
    }
}

// The identity changes with the length, the modification time and the first
// and last 64 KiB; a file rewritten with the same bytes and time keeps it.
TEST(RecoverySnapshot, TheIdentityTellsAnotherFileAtThePath)
{
    const std::filesystem::path path = testsupport::ScratchDir() / "identity.olm";
    // Three samples' worth of bytes, so the middle third lies outside both the first and the last
    // sample.
    std::string content(3 * kIdentitySampleBytes, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes, so the first and last
    // samples differ and swapping them can be seen.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    const auto write = [&](const std::string& bytes, std::int64_t seconds) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        // Sets both access and modification time to the given seconds plus 5 ns, so a rewrite with
        // the same seconds keeps the same time.
        const timespec times[2] = {{seconds, 5}, {seconds, 5}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const auto identify = [&] {
        platform::CFile file;
        EXPECT_TRUE(file.Open(path));
        return IdentifyArchive(file);
    };
    write(content, 1'500'000'000);
    const ArchiveIdentity first = identify();
    EXPECT_EQ(first.length, content.size());
    // In nanoseconds: 1,500,000,000 s times 10^9, plus 5.
    EXPECT_EQ(first.modifiedTime, 1'500'000'000'000'000'005LL);

    const auto changed = [&](std::size_t at) {
        std::string bytes = content;
        bytes[at] ^= 1;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t seconds;
        bool same;
    };
    // Each case rewrites the file and compares its identity with the first one. Only the cases
    // whose time field differs from 1,500,000,000 change the time.
    const Case cases[] = {
        {"the same bytes written again", content, 1'500'000'000, true},
        {"the same bytes, another time", content, 1'500'000'001, false},
        {"a byte of the first 64 KiB", changed(100), 1'500'000'000, false},
        {"a byte of the last 64 KiB", changed(content.size() - 1), 1'500'000'000, false},
        {"one byte longer", content + "x", 1'500'000'000, false},
        // Between the samples, with the time put back: not seen.
        {"a byte between the samples", changed(kIdentitySampleBytes + 5), 1'500'000'000, true},
        {"the first and last bytes swapped", content.substr(2 * kIdentitySampleBytes) +
                                                 content.substr(kIdentitySampleBytes, kIdentitySampleBytes) +
                                                 content.substr(0, kIdentitySampleBytes),
         1'500'000'000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.bytes, c.seconds);
        EXPECT_EQ(identify() == first, c.same);
    }

    // In files shorter than the two samples every byte counts.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{kIdentitySampleBytes + 1}}) {
        write(content.substr(0, size), 1'500'000'000);
        const ArchiveIdentity small = identify();
        EXPECT_EQ(small.length, size);
        // Flips the last byte of the shortened file. An empty file has no byte to flip, so only
        // size 0 keeps its identity.
        write(size == 0 ? std::string() : changed(size - 1).substr(0, size), 1'500'000'000);
        EXPECT_EQ(identify() == small, size == 0);
    }
    std::filesystem::remove(path);
}

} // namespace
