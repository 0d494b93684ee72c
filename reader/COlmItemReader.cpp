// The item reader: document parse and clearing.
#include "reader/COlmItemReader.h"

#include "platform/Memory.h"
#include "reader/ItemValues.h"
#include "reader/XmlPrescan.h"

#include <exception>
#include <utility>

// Readers make and free the large blocks of items one after another.
COlmItemReader::COlmItemReader()
{
    platform::FixHeapThresholds();
}
COlmItemReader::~COlmItemReader() = default;

int COlmItemReader::SetOpenFlag(int flag)
{
    m_openFlag = flag;
    return flag;
}

int COlmItemReader::ParseItemXml(EntryBuffer&& buffer, int length, const reader::StopCheck& stop)
{
    Take(length);
    int loaded = 0;
    const int ran =
        reader::RunCaught([&] { loaded = m_document.LoadFromBuffer(std::move(buffer), length, stop) ? 1 : 0; });
    if (ran != 0 && loaded != 0) return 1;
    // Nobody reads a document that failed: what it made so far goes now.
    ClearDocument();
    return 0;
}

COlmXmlDocument::ChildRead COlmItemReader::ParseItemXmlChildren(EntryBuffer&& buffer, int length,
                                                                const COlmXmlDocument::ChildVisit& visit,
                                                                const reader::StopCheck& stop)
{
    // The visit's own exceptions are the caller's: they end the read and go on.
    std::exception_ptr visitFailed;
    const auto guarded = [&](TiXmlElement* child, std::uint32_t ordinal) {
        try {
            return visit(child, ordinal);
        } catch (...) {
            visitFailed = std::current_exception();
            return false;
        }
    };
    auto read = COlmXmlDocument::ChildRead::Failed;
    Take(length);
    reader::RunCaught([&] { read = m_document.LoadChildByChild(std::move(buffer), length, guarded, stop); });
    LetGo();
    if (visitFailed) std::rethrow_exception(visitFailed);
    return read;
}

int COlmItemReader::ClearDocument()
{
    const int cleared = reader::RunCaught([&] { m_document.Clear(); });
    LetGo();
    return cleared;
}

namespace {
// Besides what the checks count, an item holds its text and the large values
// parsed apart of it, each at most the item's size.
constexpr std::uint64_t kTextCopies = 2;
} // namespace

std::uint64_t COlmItemReader::HeldBytes() const
{
    return m_itemBytes ? kTextCopies * *m_itemBytes + m_document.CountedBytes() : 0;
}

void COlmItemReader::Take(int length)
{
    // The parse frees what an item not let go of yet still holds.
    m_letGoBytes += HeldBytes();
    m_itemBytes = static_cast<std::uint32_t>(length);
}

void COlmItemReader::LetGo()
{
    const std::uint64_t letGo = std::exchange(m_letGoBytes, 0) + HeldBytes();
    m_itemBytes.reset();
    // Keyed on what this reader let go of, not on the process's memory, which
    // other threads' items and give-backs move meanwhile. An ordinary mail of
    // a megabyte holds a few, which its thread's next item reuses: giving
    // them back would only cost their pages again.
    if (letGo >= kGiveBackAfterBytes) platform::ReturnFreeMemory();
}
