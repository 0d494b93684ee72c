// One member of a contact group.
#pragma once

#include <string>

// The texts are decoded for display (Utf8ToCString) and empty when their
// attribute is absent.
struct EmailAddressEntry {
    std::u16string name;     // "OPFContactEmailAddressName"
    std::u16string type;     // "SMTP" when "OPFContactEmailAddressType" reads 0, else empty
    std::u16string address;  // "OPFContactEmailAddressAddress"
    friend bool operator==(const EmailAddressEntry&, const EmailAddressEntry&) = default;
};
