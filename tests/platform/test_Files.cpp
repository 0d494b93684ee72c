// Positioned reads, path conversion and UTF-16LE files.
#include "platform/File.h"
#include "platform/TextFile.h"
#include "tests/support/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

std::filesystem::path TempDir()
{
    auto dir = std::filesystem::temp_directory_path() /
               ("lumeris-platform-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CFile, ReadsAtPositionsAndShortAtTheEnd)
{
    const auto path = TempDir() / "data.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    CFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_EQ(f.Length(), 10u);
    char buf[8] = {};
    EXPECT_EQ(f.ReadAt(6, buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(f.ReadAt(100, buf, 8), 0u);
    EXPECT_FALSE(CFile().Open(TempDir() / "missing"));
    EXPECT_FALSE(CFile().Open(TempDir()));  // a folder is no file
}

// Anything but a regular file is refused at once, before any read; a FIFO
// with no writer must not hold the caller in its open.
TEST(CFile, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    testsupport::FifoWatchdog fifo(TempDir() / "pipe.olm");
    ASSERT_TRUE(fifo.Made());
    const auto socketPath = TempDir() / "sock.olm";
    std::filesystem::remove(socketPath);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.native().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"FIFO", fifo.Path()},
        {"folder", TempDir()},
        {"device", "/dev/null"},
        {"socket", socketPath},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        CFile f;
        EXPECT_FALSE(f.Open(path));
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_FALSE(fifo.Fired()) << "opening the FIFO waited for a writer";
    ::close(sock);
    std::filesystem::remove(socketPath);

    // The file opened after all that reads as usual.
    const auto regular = TempDir() / "plain.bin";
    std::ofstream(regular, std::ios::binary) << "abc";
    CFile f;
    ASSERT_TRUE(f.Open(regular));
    char buf[4] = {};
    EXPECT_EQ(f.ReadAt(0, buf, 4), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(Paths, WidePathsRoundTrip)
{
    const std::u16string wide = u"/tmp/Gr\u00FC\u00DFe \u65E5\u672C.olm";
    EXPECT_EQ(FromPath(ToPath(wide)), wide);
}

TEST(Paths, ExistenceAndFolderTests)
{
    const auto file = TempDir() / "exists.bin";
    std::ofstream(file, std::ios::binary) << "x";
    const std::u16string wideFile = FromPath(file);
    const std::u16string wideDir = FromPath(TempDir());
    EXPECT_TRUE(PathExists(wideFile));
    EXPECT_TRUE(PathExists(wideDir));
    EXPECT_FALSE(PathExists(wideFile + u".missing"));
    EXPECT_FALSE(PathExists(u""));
    EXPECT_TRUE(IsFolder(wideDir));
    EXPECT_FALSE(IsFolder(wideFile));
    EXPECT_FALSE(IsFolder(u""));
}

TEST(Utf16LeWriter, WritesMarkAndLittleEndianUnits)
{
    const auto path = TempDir() / "out.txt";
    ASSERT_TRUE(WriteUtf16LeFile(path, u"ab\u00E9\u20AC", true));
    EXPECT_EQ(ReadAll(path), std::string("\xFF\xFE" "a\0b\0\xE9\0\xAC\x20", 10));
    ASSERT_TRUE(WriteUtf16LeFile(path, u"x", false));
    EXPECT_EQ(ReadAll(path), std::string("x\0", 2));
    EXPECT_FALSE(WriteUtf16LeFile(TempDir() / "no" / "such" / "dir", u"x", false));
}

} // namespace
