#include "app/CRMDesktop.h"
#include "app/ProgramEntry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ProgramEntry program;
    if (program.endRequested())
        return 0;
    QObject::connect(program.mainWindow(), &TForm1::endRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    program.showMainWindow();
    program.showSplash();
    return app.exec();
}
