#include "app/CRMDesktop.h"
#include "app/ProgramEntry.h"
#include "messaging/MailEditor.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // No switches: a first argument that names a file is loaded by every composer.
    EditorStartFile = QCoreApplication::arguments().value(1);
    ProgramEntry program;
    if (program.endRequested())
        return 0;
    QObject::connect(program.mainWindow(), &TForm1::endRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    program.showMainWindow();
    program.showSplash();
    return app.exec();
}
