// CToken: splits a text at a one-character delimiter, one token per call.
#include "reader/CToken.h"

CToken::CToken(const std::u16string& text)
    : m_source(text), m_remainder(text), m_delimiter(u" ")
{
}

CToken::~CToken() = default;

void CToken::SetDelimiter(const std::u16string& delimiter)
{
    m_delimiter = delimiter;
}

std::u16string::size_type CToken::FindDelimiter() const
{
    if (m_delimiter.empty()) return std::u16string::npos;
    return m_remainder.find(m_delimiter);
}

bool CToken::HasTokensLeft(int excludeLast) const
{
    if (FindDelimiter() != std::u16string::npos) return true;
    if (m_lastPending != 0) return excludeLast == 0;
    return false;
}

std::u16string CToken::ReadToken()
{
    if (m_lastPending != 0) {
        m_lastPending = 0;
        return m_remainder;
    }
    m_started = 1;
    const auto at = FindDelimiter();
    if (at == std::u16string::npos) {
        m_lastPending = 1;
        return {};
    }
    std::u16string token = m_remainder.substr(0, at);
    m_remainder.erase(0, at + m_delimiter.size());
    if (FindDelimiter() == std::u16string::npos) m_lastPending = 1;
    return token;
}
