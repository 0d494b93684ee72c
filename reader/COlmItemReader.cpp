// The item reader: document parse and clearing.
#include "reader/COlmItemReader.h"

#include "reader/ItemValues.h"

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

int COlmItemReader::ClearDocument()
{
    return reader::RunCaught([&] { m_document.Clear(); });
}
