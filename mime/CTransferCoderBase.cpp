// The root of all MIME coders: input, direction and the copying defaults.
#include "mime/CTransferCoderBase.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

CTransferCoderBase::CTransferCoderBase() = default;
CTransferCoderBase::~CTransferCoderBase() = default;

// The base estimates match the base Encode and Decode, which copy the input unchanged.
std::int64_t CTransferCoderBase::EncodedLength() const { return m_inputSize; }

std::int64_t CTransferCoderBase::DecodedLength() const { return m_inputSize; }

std::int64_t CTransferCoderBase::Encode(char* buffer, std::int64_t capacity)
{
    return mime::CopyBytes(m_input, m_inputSize, buffer, capacity);
}

std::int64_t CTransferCoderBase::Decode(char* buffer, std::int64_t capacity)
{
    return mime::CopyBytes(m_input, m_inputSize, buffer, capacity);
}

void CTransferCoderBase::SetInput(const char* input, std::int32_t size, std::int32_t encode)
{
    // Only the pointer is kept and nothing is copied, so the block must outlive every later call.
    m_input = input;
    m_inputSize = (input == nullptr || size < 0) ? 0 : size;
    m_encode = encode;
}

std::int64_t CTransferCoderBase::ResultLength() const
{
    return m_encode != 0 ? EncodedLength() : DecodedLength();
}

std::int64_t CTransferCoderBase::WriteResult(char* buffer, std::int64_t capacity)
{
    return m_encode != 0 ? Encode(buffer, capacity) : Decode(buffer, capacity);
}

namespace mime {

std::string Convert(CTransferCoderBase& coder, std::string_view input, bool encode)
{
    // Checked before the size is narrowed to the 32-bit size parameter of SetInput, where a longer
    // size would not fit.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("MIME coder input longer than 2 GiB");
    coder.SetInput(input.data(), static_cast<std::int32_t>(input.size()), encode ? 1 : 0);
    // ResultLength is an estimate, so the resize below trims the string to the count actually
    // written. A negative estimate gives an empty buffer.
    std::string out(static_cast<std::size_t>(std::max<std::int64_t>(coder.ResultLength(), 0)), '\0');
    out.resize(static_cast<std::size_t>(coder.WriteResult(out.data(), static_cast<std::int64_t>(out.size()))));
    return out;
}

std::int64_t CopyBytes(const char* input, std::int64_t size, char* buffer, std::int64_t capacity)
{
    // Example: size 10 with capacity 4 copies 4 bytes. Capacity -3 copies none, and memcpy is not
    // called for 0 bytes.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(size, capacity));
    if (n > 0) std::memcpy(buffer, input, static_cast<std::size_t>(n));
    return n;
}

} // namespace mime
