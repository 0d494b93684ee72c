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
    m_itemBytes = std::max(m_itemBytes, std::uint64_t{static_cast<std::uint32_t>(length)});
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
    const auto guarded = [&](TiXmlElement& child, std::uint32_t ordinal) {
        try {
            return visit(child, ordinal);
        } catch (...) {
            visitFailed = std::current_exception();
            return false;
        }
    };
    auto read = COlmXmlDocument::ChildRead::Failed;
    m_itemBytes = std::max(m_itemBytes, std::uint64_t{static_cast<std::uint32_t>(length)});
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

void COlmItemReader::LetGo()
{
    if (reader::EstimatedParseBytes(std::exchange(m_itemBytes, 0)) >= kGiveBackAfterBytes) {
        platform::ReturnFreeMemory();
    }
}
