// The program's settings in one place.
#include "app/AppSettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace app {
namespace {

// A stored non-empty value goes through fromUserInput, so a bare host or a local path also becomes
// an address. With nothing stored under HelpPage, the result is file:<program
// dir>/pages/help.html.
QUrl PageUrl(const char* key, const char* shippedName)
{
    const QString stored = QSettings().value(key).toString();
    if (!stored.isEmpty()) return QUrl::fromUserInput(stored);
    return QUrl::fromLocalFile(ShippedPagesDir() + '/' + shippedName);
}

// Trimming makes a value of only blanks count as none, so the fallback is returned.
QString StoredOr(const char* key, const char* fallback)
{
    const QString stored = QSettings().value(key).toString().trimmed();
    return stored.isEmpty() ? QString(fallback) : stored;
}

} // namespace

unsigned LoadApplicationLook()
{
    bool ok = false;
    // toUInt clears ok for text that is no unsigned number, such as "abc" or "-1"; the default is
    // then returned instead of 0.
    const unsigned id = QSettings().value(kApplicationLookKey, kDefaultApplicationLook).toUInt(&ok);
    return ok ? id : kDefaultApplicationLook;
}

void StoreApplicationLook(unsigned id)
{
    QSettings().setValue(kApplicationLookKey, id);
}

QString ShippedPagesDir()
{
    // applicationDirPath needs the QCoreApplication object to exist already.
    return QCoreApplication::applicationDirPath() + "/pages";
}

QUrl HelpPageUrl()
{
    return PageUrl(kHelpPageKey, "help.html");
}

QUrl WebPageUrl()
{
    return PageUrl(kWebPageKey, "lumeris.html");
}

QString CompanySite()
{
    return StoredOr(kCompanySiteKey, kDefaultCompanySite);
}

QString SupportAddress()
{
    return StoredOr(kSupportAddressKey, kDefaultSupportAddress);
}

QString SalesAddress()
{
    return StoredOr(kSalesAddressKey, kDefaultSalesAddress);
}

} // namespace app
