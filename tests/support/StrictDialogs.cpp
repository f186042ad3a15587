// Compiled into every test executable: outside a ScriptedDialogs scope, a box
// or dialog of the dialog service fails the running test at once and is
// cancelled, instead of waiting for a click that never comes.
#include "platform/DialogScript.h"

#include <QTest>

namespace {

class StrictDialogs final : public DialogScript
{
public:
    StrictDialogs() { Dialogs::installScript(this); }

    DialogReply answer(const DialogRequest &request) override
    {
        const QByteArray message = QStringLiteral("A %1 appeared that the test did not script")
                                       .arg(Dialogs::describe(request)).toUtf8();
        if (QTest::currentTestFunction())
            QTest::qFail(message.constData(), __FILE__, __LINE__);
        else
            qCritical("%s", message.constData());
        return Dialogs::cancelReply(request);
    }
};

StrictDialogs strictDialogs;

}
