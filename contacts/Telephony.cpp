/*
 * Turns a phone number into a tel: URL and hands it to a replaceable handler or, by default, to
 * the desktop. A number without dialable characters is refused before the Busy check and any
 * hand-over.
 */
#include "contacts/Telephony.h"

#include "contacts/ContactFields.h"
#include "contacts/Logging.h"

#include <QDesktopServices>
#include <QScopedValueRollback>
#include <QUrl>

#include <utility>

namespace Telephony {

namespace {

UrlHandler &handler()
{
    static UrlHandler h;
    return h;
}

bool handingOver = false;

}

QString telUrlText(const QString &number)
{
    const QString digits = ContactFields::dialable(number);
    if (digits.isEmpty())
        return {};
    const bool international = number.trimmed().startsWith(u'+');
    QString text = QStringLiteral("tel:") + (international ? QStringLiteral("+") : QString()) + digits;
    // An unescaped "#" would start the URL's fragment: "*31#" becomes "tel:*31%23".
    text.replace(u'#', QStringLiteral("%23"));
    return text;
}

UrlHandler setUrlHandler(UrlHandler h)
{
    return std::exchange(handler(), std::move(h));
}

int requestMakeCall(const QString &destination, const QString &calledParty)
{
    const QString text = telUrlText(destination);
    if (text.isEmpty())
        return InvalidNumber;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return InvalidNumber;
    if (handingOver)
        return Busy;
    // The flag falls back on return or exception; left true, it would make later requests answer
    // Busy.
    const QScopedValueRollback<bool> busy(handingOver, true);
    const bool taken = handler() ? handler()(url) : QDesktopServices::openUrl(url);
    if (!taken) {
        qCWarning(lcContacts) << "The desktop took no call to" << url.toString() << "for" << calledParty;
        return NoService;
    }
    return Accepted;
}

}
