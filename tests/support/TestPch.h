// Precompiled for every test executable: Qt Test and the Qt Widgets, Gui and
// Core headers most tests use, and common standard headers. Sources include
// what they use as if this header did not exist (a build with
// -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON checks that). The umbrella headers
// (<QtWidgets>) are left out on purpose: their precompiled form is so large
// that loading it costs more than it saves.
#pragma once
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
