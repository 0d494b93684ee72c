// The item reader: document parse and clearing.
#include "reader/COlmItemReader.h"

#include "platform/Memory.h"
#include "reader/ItemValues.h"
#include "reader/XmlPrescan.h"

#include <algorithm>
#include <exception>
#include <utility>

COlmItemReader::COlmItemReader() = default;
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

bool COlmItemReader::Large(std::uint64_t itemBytes)
{
    return reader::EstimatedParseBytes(itemBytes) >= kGiveBackAfterBytes;
}

void COlmItemReader::Take(int length)
{
    const std::uint64_t bytes = static_cast<std::uint32_t>(length);
    if (Large(bytes) && !Large(m_itemBytes)) m_residentBefore = platform::ResidentBytes();
    m_itemBytes = std::max(m_itemBytes, bytes);
}

void COlmItemReader::LetGo()
{
    const bool large = Large(std::exchange(m_itemBytes, 0));
    const std::size_t before = std::exchange(m_residentBefore, 0);
    // An ordinary large mail leaves little behind, which its thread's next
    // item reuses: giving that back would only cost its pages again.
    if (large && platform::ResidentBytes() >= before + kGiveBackAfterBytes) platform::ReturnFreeMemory();
}
