// The program's settings in one place: the settings key, the look, the
// addresses of the help page and the product page, and the maker's addresses
// the About box links to.
#pragma once

#include <QUrl>

namespace app {

// Per-user settings live under this organisation name (QSettings).
inline constexpr char kSettingsKey[] = "CorvaneLumeris";
inline constexpr char kApplicationName[] = "Lumeris";

inline constexpr char kApplicationLookKey[] = "ApplicationLook";
inline constexpr unsigned kDefaultApplicationLook = 215;
// Addresses; by default the local pages shipped beside the program.
inline constexpr char kHelpPageKey[] = "HelpPage";
inline constexpr char kWebPageKey[] = "WebPage";

// The stored look id, kDefaultApplicationLook when none is stored.
unsigned LoadApplicationLook();
void StoreApplicationLook(unsigned id);

// The help page (Help command) and the product page (opened at close): the
// stored address when there is one, else file:<program dir>/pages/<name>.
QUrl HelpPageUrl();
QUrl WebPageUrl();

// The folder of the shipped pages: "pages" beside the executable.
QString ShippedPagesDir();

// The maker's web site and its support and sales e-mail addresses (About
// box): the stored value when there is one, else a neutral placeholder.
inline constexpr char kCompanySiteKey[] = "CompanySite";
inline constexpr char kSupportAddressKey[] = "SupportAddress";
inline constexpr char kSalesAddressKey[] = "SalesAddress";
inline constexpr char kDefaultCompanySite[] = "https://lumeris.example/";
inline constexpr char kDefaultSupportAddress[] = "support@lumeris.example";
inline constexpr char kDefaultSalesAddress[] = "sales@lumeris.example";
QString CompanySite();
QString SupportAddress();
QString SalesAddress();

} // namespace app
