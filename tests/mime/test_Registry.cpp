// The coder registries: start-up contents and order, lookup, re-registration.
#include "CoderTesting.h"

#include "mime/CAddressFieldCoder.h"
#include "mime/CBase64Coder.h"
#include "mime/CParameterFieldCoder.h"
#include "mime/CQuotedPrintableCoder.h"
#include "mime/CTextFieldCoder.h"
#include "mime/MimeGlobals.h"

#include <gtest/gtest.h>

using namespace mimetest;

namespace {

// Looked up while this file's static objects are built, which may come before
// or after the library's own: registration must not depend on that order.
struct EarlyLookup {
    // The constructor runs while this file's static objects are built, before main, so both
    // members record what the registry held at that time and not what it holds once a test starts.
    EarlyLookup() : m_base64(mime::FindCoder("base64")), m_fields(mime::FieldCoderNames()) {}
    mime::TransferCoderFactory m_base64;
    std::vector<std::string> m_fields;
};
const EarlyLookup g_early;

// Fourteen field names in the order FieldCoderNames reports them; with the two transfer coder
// names they make the sixteen in the test's name. Tests compare whole vectors, so order counts.
const std::vector<std::string> kFieldNames = {
    "Content-Disposition", "Content-Type", "Resent-Reply-To", "Reply-To", "Resent-Bcc",
    "Bcc",                 "Resent-Cc",    "Cc",              "Resent-To", "To",
    "From",                "Content-Description", "Comments", "Subject",
};

TEST(Registry, HoldsTheSixteenNamesInOrderAfterStartUp)
{
    // Names come back in list order and spelled as they were registered (see the test that
    // registers "BASE64").
    EXPECT_EQ(mime::CoderNames(), (std::vector<std::string>{"base64", "quoted-printable"}));
    EXPECT_EQ(mime::FieldCoderNames(), kFieldNames);
    // Compares function pointers: the factory found before main is CreateBase64Coder itself.
    EXPECT_EQ(g_early.m_base64, &CreateBase64Coder);
    EXPECT_EQ(g_early.m_fields, kFieldNames);

    mime::StartUp(); // once only: a second call changes nothing
    EXPECT_EQ(mime::FieldCoderNames(), kFieldNames);
}

TEST(Registry, FactoriesMakeCodersWithTheirDefaults)
{
    // Lookup ignores case, so "Quoted-Printable" finds the entry registered as "quoted-printable";
    // the factory is called at once and its coder is checked through get().
    auto qp = mime::FindCoder("Quoted-Printable")();
    ASSERT_NE(dynamic_cast<CQuotedPrintableCoder*>(qp.get()), nullptr);
    // Text mode is the default: the blank before CRLF becomes =20, and the final dot stays literal
    // because no line break follows it.
    EXPECT_EQ(Encode(*qp, "a \r\n."), "a=20\r\n."); // text mode

    auto b64 = mime::FindCoder("BASE64")();
    ASSERT_NE(dynamic_cast<CBase64Coder*>(b64.get()), nullptr);
    // Line breaks are on by default, so even one 4-character group ends in CRLF.
    EXPECT_EQ(Encode(*b64, "abc"), "YWJj\r\n"); // line breaks on

    EXPECT_NE(dynamic_cast<CTextFieldCoder*>(mime::FindFieldCoder("subject")().get()), nullptr);
    EXPECT_NE(dynamic_cast<CTextFieldCoder*>(mime::FindFieldCoder("Content-Description")().get()), nullptr);
    EXPECT_NE(dynamic_cast<CAddressFieldCoder*>(mime::FindFieldCoder("RESENT-REPLY-TO")().get()), nullptr);
    EXPECT_NE(dynamic_cast<CParameterFieldCoder*>(mime::FindFieldCoder("content-disposition")().get()), nullptr);
    // An unknown name gives a null factory with no fallback; "base6" shows that a prefix of a name
    // does not match.
    EXPECT_EQ(mime::FindFieldCoder("X-Mailer"), nullptr);
    EXPECT_EQ(mime::FindCoder("7bit"), nullptr);
    EXPECT_EQ(mime::FindCoder("base6"), nullptr);
}

TEST(Registry, RegisteringAgainReplacesTheNameWhateverItsCase)
{
    // Registering under a name equal but for case replaces that entry in place: it stays first,
    // takes the new spelling, and lookup returns the new factory.
    RegisterCoder("BASE64", CreateQpCoder);
    EXPECT_EQ(mime::CoderNames(), (std::vector<std::string>{"BASE64", "quoted-printable"}));
    EXPECT_EQ(mime::FindCoder("base64"), &CreateQpCoder);

    // Restores the start-up factory and spelling for the tests that follow.
    RegisterCoder("base64", CreateBase64Coder);
    EXPECT_EQ(mime::CoderNames(), (std::vector<std::string>{"base64", "quoted-printable"}));
}

TEST(Registry, NullFactoryOnlyRemoves)
{
    // A null factory removes the entry matched without regard to case; the other names keep their
    // order.
    RegisterFieldCoder("content-DISPOSITION", nullptr);
    EXPECT_EQ(mime::FieldCoderNames(), std::vector<std::string>(kFieldNames.begin() + 1, kFieldNames.end()));
    EXPECT_EQ(mime::FindFieldCoder("Content-Disposition"), nullptr);
    // Removing a name that is not registered changes nothing, and no entry is added for it.
    RegisterFieldCoder("X-Unknown", nullptr);
    EXPECT_EQ(mime::FieldCoderNames().size(), kFieldNames.size() - 1);

    // A newly added name goes to the front of the list, which restores the start-up order exactly.
    RegisterFieldCoder("Content-Disposition", CreateParameterFieldCoder);
    EXPECT_EQ(mime::FieldCoderNames(), kFieldNames);
}

} // namespace
