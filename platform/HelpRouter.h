#pragma once
#include <QString>

// Where help topics come from. The main window names the help files (the
// program's HTML help file and its pop-up topics file); we keep those names
// but do not read their formats. Topics are pages in the help folder beside
// the program ("help" in Paths::programDir()), one page per context number:
// "1234.html" (or "1234.htm"), file names matched without regard to case; the
// contents page is "index.html". Window-free: showing a topic is Help::.
namespace HelpRouter {

void setHelpFile(const QString &fileName);
QString helpFile();
void setPopupHelpFile(const QString &fileName);
QString popupHelpFile();

QString helpFolder();
// The page for a context number, or an empty text when there is none (also
// for numbers below 1).
QString topicFile(int context);
QString contentsFile();

// The texts shown when a topic or the contents page is missing.
QString missingTopicText(int context);
QString missingContentsText();

}
