#pragma once
#include <QString>
#include <functional>

class QUrl;

// Placing a call: the number is handed to the desktop as a "tel:" URL, and
// the desktop's telephony application (a softphone, a phone link) places it.
// The outcome is given in the codes of an assisted-telephony request:
//   Accepted (0)       the desktop took the URL;
//   NoService (-2)     no application takes "tel:" URLs (the desktop said no);
//   Busy (-3)          a request is still being handed over (a second dial
//                      from inside the first, say from a nested event loop);
//   InvalidNumber (-4) the number holds nothing that can be dialled.
namespace Telephony {

enum Result : int { Accepted = 0, NoService = -2, Busy = -3, InvalidNumber = -4 };

// The number in the URL: "+" when the text starts with one (after blanks),
// then its digits, "*" and "#" in their order ("#" written %23).
QString telUrlText(const QString &number);

// The step that hands a URL over; by default QDesktopServices::openUrl.
// Returns the previous one; an empty function restores the default.
using UrlHandler = std::function<bool(const QUrl &url)>;
UrlHandler setUrlHandler(UrlHandler handler);

// Asks for a call to the number. The called party's name is for the
// caller's records: a "tel:" URL carries only the number.
int requestMakeCall(const QString &destination, const QString &calledParty);

}
