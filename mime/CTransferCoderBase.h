// The root of all MIME coders: one input block, a direction, and a result
// written into a buffer the caller supplies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CTransferCoderBase {
public:
    CTransferCoderBase();
    virtual ~CTransferCoderBase();
    CTransferCoderBase(const CTransferCoderBase&) = default;
    CTransferCoderBase& operator=(const CTransferCoderBase&) = default;

    // The buffer size asked for when encoding / decoding: an estimate by a
    // fixed formula that is never smaller than the result. Base: the input size.
    virtual std::int64_t EncodedLength() const;
    virtual std::int64_t DecodedLength() const;

    // Write at most capacity bytes of the result into buffer and return the
    // number written; a negative capacity counts as 0. A buffer smaller than
    // the result only shortens it. Base: copies the input as far as it fits.
    virtual std::int64_t Encode(char* buffer, std::int64_t capacity);
    virtual std::int64_t Decode(char* buffer, std::int64_t capacity);

    // The block to convert (not owned; it must stay alive while the coder
    // works) and the direction: encode non-zero encodes, zero decodes. A null
    // input or a negative size counts as an empty block.
    void SetInput(const char* input, std::int32_t size, std::int32_t encode);

    // EncodedLength or DecodedLength, by the direction.
    std::int64_t ResultLength() const;

    // Encode or Decode, by the direction.
    std::int64_t WriteResult(char* buffer, std::int64_t capacity);

protected:
    const char* m_input = nullptr;
    std::int32_t m_inputSize = 0;
    std::int32_t m_encode = 0;
};

namespace mime {

// Runs coder over input in the given direction into a buffer of ResultLength
// bytes and returns what it wrote. Throws std::length_error for an input
// longer than a coder takes (2 GiB).
std::string Convert(CTransferCoderBase& coder, std::string_view input, bool encode);

// Copies min(size, capacity) bytes; a negative capacity counts as 0.
std::int64_t CopyBytes(const char* input, std::int64_t size, char* buffer, std::int64_t capacity);

} // namespace mime
