// The item reader: document parse and clearing.
#include "reader/COlmItemReader.h"

#include "reader/ItemValues.h"

#include <exception>

COlmItemReader::COlmItemReader() = default;
COlmItemReader::~COlmItemReader() = default;

int COlmItemReader::SetOpenFlag(int flag)
{
    m_openFlag = flag;
    return flag;
}

int COlmItemReader::ParseItemXml(EntryBuffer&& buffer, int length, const reader::StopCheck& stop)
{
    int loaded = 0;
    const int ran =
        reader::RunCaught([&] { loaded = m_document.LoadFromBuffer(std::move(buffer), length, stop) ? 1 : 0; });
    return ran != 0 ? loaded : 0;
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
    reader::RunCaught([&] { read = m_document.LoadChildByChild(std::move(buffer), length, guarded, stop); });
    if (visitFailed) std::rethrow_exception(visitFailed);
    return read;
}

int COlmItemReader::ClearDocument()
{
    return reader::RunCaught([&] { m_document.Clear(); });
}
