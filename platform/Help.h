#pragma once
#include <QString>
#include <functional>

class QUrl;
class QWidget;

// Showing help (the file names and topic pages: platform/HelpRouter.h).
namespace Help {

// Opens the topic page of a context number in the desktop's browser; when
// there is no page, an information box says that no help topic exists for
// that number. False when nothing was opened.
bool showContext(int context);
// Opens the contents page, or says that it is missing.
bool showContents();

// Enters the what's-this mode: the next click on a control shows its pop-up
// topic.
void enterWhatsThisMode();
// Gives a control its pop-up topic for the what's-this mode: the page of the
// context number when there is one, else the missing-topic text.
void setWhatsThisContext(QWidget *widget, int context);

// The step that opens a page (by default the desktop's URL handler). Returns
// the previous opener; an empty function restores the default.
using UrlOpener = std::function<bool(const QUrl &url)>;
UrlOpener setUrlOpener(UrlOpener opener);

}
