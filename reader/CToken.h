// CToken: splits a text at a one-character delimiter, one token per call.
#pragma once

#include <string>

// Tokens come front to back. The text after the last delimiter is returned
// only after HasTokensLeft(0) admits it, and a text without any delimiter
// yields no token at all. Callers loop:
//     while (token.HasTokensLeft(0)) use(token.ReadToken());
class CToken {
public:
    // The delimiter starts as a blank.
    explicit CToken(const std::u16string& text);
    virtual ~CToken();
    CToken(const CToken&) = default;
    CToken& operator=(const CToken&) = default;

    // Replaces the delimiter; call before the first ReadToken. An empty
    // delimiter is never found, so the text then yields no token.
    void SetDelimiter(const std::u16string& delimiter);

    // Whether a further ReadToken returns a token; a non-zero excludeLast
    // answers false for the last token (the text after the last delimiter).
    virtual bool HasTokensLeft(int excludeLast) const;

    // The next token. Called where HasTokensLeft(0) is false it returns an
    // empty token and marks the whole remainder as the pending last token.
    virtual std::u16string ReadToken();

    std::u16string m_source;     // the text as given; not consulted again
    std::u16string m_remainder;  // the part not yet returned
    std::u16string m_delimiter;
    int m_started = 0;           // set by every ReadToken without a pending last token; unused
    int m_lastPending = 0;       // the remainder, free of delimiters, is still to be returned

private:
    std::u16string::size_type FindDelimiter() const;
};
