// libFuzzer target: read a snapshot from memory; what reads must write back to
// a snapshot that reads the same.
#include "reader/RecoverySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RecoverySnapshot snapshot;
    if (reader::ReadRecoverySnapshot({data, size}, snapshot)) return 0;
    const std::string again = reader::EncodeRecoverySnapshot(snapshot.archivePath, snapshot.entries, snapshot.archive);
    RecoverySnapshot second;
    const auto* bytes = reinterpret_cast<const unsigned char*>(again.data());
    if (reader::ReadRecoverySnapshot({bytes, again.size()}, second)) std::abort();
    if (second.archivePath != snapshot.archivePath || second.entries != snapshot.entries ||
        second.archive != snapshot.archive)
        std::abort();
    return 0;
}
