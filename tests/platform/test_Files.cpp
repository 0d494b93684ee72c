// Positioned reads, path conversion and UTF-16LE files.
#include "platform/File.h"
#include "platform/TextFile.h"
#include "tests/support/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// A UNIX socket bound at path, closed and removed again at the end.
class BoundSocket {
public:
    explicit BoundSocket(std::filesystem::path path) : m_path(std::move(path))
    {
        std::filesystem::remove(m_path);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd < 0 || m_path.native().size() >= sizeof(address.sun_path)) return;
        std::strcpy(address.sun_path, m_path.c_str());
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~BoundSocket()
    {
        if (m_fd >= 0) ::close(m_fd);
        std::filesystem::remove(m_path);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool Bound() const { return m_bound; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_bound = false;
};

// Writing goes to regular files only: a FIFO no one reads, a device, a
// folder or a socket is refused at once with its reason, never waited on.
TEST(OpenFileForWriting, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    testsupport::FifoWatchdog fifo(TempDir() / "pipe.txt", testsupport::FifoWatchdog::Waiter::Writer);
    ASSERT_TRUE(fifo.Made());
    const BoundSocket socket(TempDir() / "sock.txt");
    ASSERT_TRUE(socket.Bound());

    const std::pair<const char*, std::filesystem::path> cases[] = {
        {"FIFO", fifo.Path()},
        {"device", "/dev/null"},
        {"socket", TempDir() / "sock.txt"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        std::error_code error;
        EXPECT_EQ(OpenFileForWriting(path, error), -1);
        EXPECT_EQ(error, NotRegularFileError());
        EXPECT_FALSE(WriteUtf16LeFile(path, u"x", true, &error));
        EXPECT_EQ(error.message(), "Not a regular file");
    }
    std::error_code error;
    EXPECT_EQ(OpenFileForWriting(TempDir(), error), -1);
    EXPECT_EQ(error, std::errc::is_a_directory);
    EXPECT_FALSE(fifo.Fired()) << "a writer waited in its open for a reader";
    EXPECT_EQ(std::filesystem::status(fifo.Path()).type(), std::filesystem::file_type::fifo);
}

// Opening a device acts on it (a tape rewinds, a serial line resets): what is
// no regular file is refused before it is opened at all, for writing and for
// reading, also through a link. A FIFO with a reader would open for writing
// at once, a device of its own (made where this may make one) would open too:
// an open of either is seen as an open event of the file.
TEST(OpenFileForWriting, RefusesWhatIsNotARegularFileBeforeOpeningIt)
{
    const auto fifo = TempDir() / "watched.fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto link = TempDir() / "fifo.link";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(fifo, link);
    std::vector<std::filesystem::path> paths{fifo, link};
    const auto device = TempDir() / "null.dev";
    std::filesystem::remove(device);
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) paths.push_back(device);

    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    for (const auto& path : paths) ASSERT_GE(::inotify_add_watch(events, path.c_str(), IN_OPEN), 0);
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        std::error_code error;
        EXPECT_EQ(OpenFileForWriting(path, error), -1);
        EXPECT_EQ(error, NotRegularFileError());
        EXPECT_FALSE(CFile().Open(path));
    }
    char buffer[4096];
    const ssize_t seen = ::read(events, buffer, sizeof buffer);
    EXPECT_TRUE(seen < 0 && errno == EAGAIN) << "a path was opened before it was refused";
    ::close(events);
    ::close(reader);
    for (const auto& path : paths) std::filesystem::remove(path);
}

// An existing file is emptied and written anew; a new one is created.
TEST(OpenFileForWriting, ReplacesARegularFilesContent)
{
    const auto path = TempDir() / "replaced.txt";
    std::ofstream(path, std::ios::binary) << "a much longer text than the new one";
    std::error_code error;
    EXPECT_TRUE(WriteUtf16LeFile(path, u"ab", false, &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(ReadAll(path), std::string("a\0b\0", 4));

    const auto fresh = TempDir() / "fresh.txt";
    std::filesystem::remove(fresh);
    const int fd = OpenFileForWriting(fresh, error);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(fresh), 0u);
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
