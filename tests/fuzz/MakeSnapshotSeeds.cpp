// Writes seed snapshot files for the snapshot fuzz target into a folder.
#include "reader/RecoverySnapshot.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make-snapshot-seeds FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    int n = 0;
    const auto write = [&](const std::string& bytes) {
        std::ofstream(folder + "/seed-" + std::to_string(n++) + ".OLMKEEP", std::ios::binary) << bytes;
    };
    write(reader::EncodeRecoverySnapshot(u"D:\\a.olm", {}));
    write(reader::EncodeRecoverySnapshot(u"/home/u/Archive.olm",
                                         {{u"Accounts/", 40, 0, 0},
                                          {u"Accounts/Inbox/", 95, 0, 0},
                                          {u"Accounts/Inbox/m\u00E9l\u65E5.xml", 150, 3000, 9000},
                                          {u"Accounts/Inbox/com.microsoft.__Attachments/a.pdf", 3200, 77, 77}}));
    // Names at the longest a scan gives, and one unit beyond (refused).
    const std::u16string longest(COlmArchiveScanner::kMaxNameBytes, u'n');
    write(reader::EncodeRecoverySnapshot(u"a.olm", {{longest, 1, 2, 3}}));
    write(reader::EncodeRecoverySnapshot(u"a.olm", {{u"a/", 1, 2, 3}, {longest + u"/", 4, 5, 6}}));
    // Snapshots that name their archive: whole, followed by more bytes, and
    // cut inside the trailer's tag and inside its numbers.
    const reader::ArchiveIdentity identity{123456789, 1'700'000'000'123'456'789, 0xCBF29CE484222325ULL};
    const std::string named = reader::EncodeRecoverySnapshot(u"/home/u/Archive.olm",
                                                             {{u"Accounts/", 40, 0, 0}, {u"Accounts/m.xml", 95, 9, 20}},
                                                             identity);
    write(named);
    write(named + "more");
    write(named.substr(0, named.size() - reader::kSnapshotIdentitySize + 3));
    write(named.substr(0, named.size() - 5));
    write(reader::EncodeRecoverySnapshot(u"a.olm", {}, identity));
    return 0;
}
