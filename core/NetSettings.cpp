/*
 * Shows the client's connection settings for editing and keeps the server's host name and address
 * in step. The constructor builds the widgets and applies the look; fill then copies the settings
 * into the boxes and write copies the boxes to the settings file. Between those two, an event
 * filter watches four boxes lose the focus and runs a look-up through HostLookups, which falls
 * back on the system resolver. OK only checks the boxes and accepts the dialog; it writes nothing
 * itself. The look-ups wait in a local event loop, so other events can run while a handler is
 * still busy.
 */
#include "core/NetSettings.h"

#include "core/FormLook.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString section = QStringLiteral("Client Settings");
// Stands for "no server": an empty host turns into this address, this address turns back into an
// empty host, and OK refuses it for a remote connection.
const QString noAddress = QStringLiteral("0.0.0.0");

// The system resolver, run without blocking the user-interface thread: the
// look-up runs on Qt's worker while a local event loop waits for it (user
// input is held back meanwhile).
QHostInfo lookUp(const QString &nameOrAddress)
{
    QHostInfo result;
    QEventLoop loop;
    // The callback writes to locals of this function by reference. That holds because the loop is
    // the context object and exec returns only after quit, so both locals outlive the call.
    QHostInfo::lookupHost(nameOrAddress, &loop, [&](const QHostInfo &info) {
        result = info;
        loop.quit();
    });
    // Timers, repaints and network events still run here; key presses and mouse clicks wait until
    // the loop has ended.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

QString systemResolveName(const QString &name)
{
    const QHostInfo info = lookUp(name);
    if (info.error() != QHostInfo::NoError)
        return QString();
    // The first IPv4 address wins. IPv6 results are passed over, because the address box and
    // isDottedAddress accept only the dotted form; a host with IPv6 addresses alone therefore
    // counts as unresolved.
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return QString();
}

QString systemReverseLookup(const QString &address)
{
    const QHostInfo info = lookUp(address);
    const QString name = info.hostName();
    // Without a registered name the resolver gives the address back.
    if (info.error() != QHostInfo::NoError || name == address || QHostAddress(name) == QHostAddress(address))
        return QString();
    return name;
}

void restoreDefaultCursor()
{
    // Override cursors form a stack and one restore removes only the top one, so the loop runs
    // until none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString intText(int value)
{
    return QString::number(value);
}

}

bool isDottedAddress(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

QString HostLookups::addressForHost(const QString &host) const
{
    if (host.isEmpty())
        return noAddress;
    if (host.at(0).isDigit())
        return isDottedAddress(host) ? host : QString();
    // The result is checked even when it comes from a replaced resolver function, so callers
    // receive a dotted address or an empty text and nothing else.
    const QString address = resolveName ? resolveName(host) : systemResolveName(host);
    return isDottedAddress(address) ? address : QString();
}

QString HostLookups::hostForAddress(const QString &address) const
{
    if (!isDottedAddress(address) || address == noAddress)
        return QString();
    const QString name = reverseLookup ? reverseLookup(address) : systemReverseLookup(address);
    return name.isEmpty() ? address : name;
}

TNetLogOn::TNetLogOn(QWidget *owner) : QDialog(owner)
{
    // The widgets must exist before FormCreate, which searches the form for gradient panels to
    // colour.
    build();
    FormCreate();
}

TNetLogOn::~TNetLogOn() = default;

// Creates the widgets, then the layout, then the connections. Parents own all the widgets, so the
// destructor has nothing to free.
void TNetLogOn::build()
{
    setObjectName(QStringLiteral("NetLogOn"));
    setWindowTitle(QStringLiteral("Network Settings"));
    // A tool window without border icons: it closes through its buttons (or Escape).
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    TopPanel = new GradientPanel(this);
    ConTypeRadio = new QGroupBox(QStringLiteral("Connection Type: "), TopPanel);
    ConTypeRadio->setToolTip(QStringLiteral("Use direct file access or Client/Server?"));
    ConTypeLocal = new QRadioButton(QStringLiteral("Local"), ConTypeRadio);
    ConTypeRemote = new QRadioButton(QStringLiteral("Remote"), ConTypeRadio);
    // The ids match the stored connection values, 0 and 1. The explicit group also gives
    // setConnectionType a place to switch exclusivity off.
    auto *group = new QButtonGroup(ConTypeRadio);
    group->addButton(ConTypeLocal, 0);
    group->addButton(ConTypeRemote, 1);
    auto *radioRow = new QHBoxLayout(ConTypeRadio);
    radioRow->addWidget(ConTypeLocal);
    radioRow->addWidget(ConTypeRemote);

    SpeedButton7 = new QPushButton(QStringLiteral("Help"), TopPanel);
    ExplainButton = new QPushButton(QStringLiteral("Explain"), TopPanel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), TopPanel);
    CancelButton->setToolTip(QStringLiteral("Cancel any changes"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), TopPanel);
    BitBtn1->setToolTip(QStringLiteral("Save the changes"));
    BitBtn1->setDefault(true);
    auto *top = new QHBoxLayout(TopPanel);
    top->addWidget(ConTypeRadio, 1);
    for (QPushButton *b : {SpeedButton7, ExplainButton, CancelButton, BitBtn1})
        top->addWidget(b, 0, Qt::AlignBottom);

    PageControl1 = new QTabWidget(this);
    // The pages are created without a parent; addTab hands them to the tab widget. The doubled
    // ampersand shows as a single one, since a lone ampersand would mark a shortcut key.
    PageControl1->addTab(buildHostPage(), QStringLiteral("Host && Account"));
    PageControl1->addTab(buildOptionsPage(), QStringLiteral("Connection Options"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(TopPanel);
    layout->addWidget(PageControl1);

    Help::setWhatsThisContext(ConTypeRadio, 21305);
    connect(SpeedButton7, &QPushButton::clicked, this, guard([this] { SpeedButton7Click(); }));
    connect(ExplainButton, &QPushButton::clicked, this, guard([this] { ExplainButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    // This has to follow the page builders, which create these boxes; before them the pointers are
    // still null. The filter is what triggers Edit1Exit and Edit4Exit.
    for (QLineEdit *box : {Edit1, Edit4, Edit7, Edit6})
        box->installEventFilter(this);
}

QWidget *TNetLogOn::buildHostPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Please enter connection details for the database server.")), 0, 0, 1, 4);

    // Takes the member pointer by reference, so one call both creates the box and stores it in its
    // field, and returns it for the layout.
    auto box = [&](QLineEdit *&edit, const QString &hint, int context) {
        edit = new QLineEdit(page);
        edit->setToolTip(hint);
        Help::setWhatsThisContext(edit, context);
        return edit;
    };
    grid->addWidget(new QLabel(QStringLiteral("Remote Host:")), 1, 0);
    grid->addWidget(box(Edit1, QStringLiteral("Location of Database Server"), 21310), 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Remote Address:")), 2, 0);
    grid->addWidget(box(Edit4, QStringLiteral("Location of Database Server"), 21315), 2, 1, 1, 3);

    auto *ports = new QHBoxLayout;
    ports->addWidget(new QLabel(QStringLiteral("Main:")));
    ports->addWidget(box(Edit7, QStringLiteral("Server main port - usually 12005"), 21320));
    ports->addWidget(new QLabel(QStringLiteral("Admin:")));
    ports->addWidget(box(Edit6, QStringLiteral("Server administration port - usually 12006"), 21325));
    // The validator limits typing only. It lets 0 through and cannot prevent an empty box, which
    // is why portAcceptable checks again on OK.
    for (QLineEdit *port : {Edit7, Edit6})
        port->setValidator(new QIntValidator(0, 65535, port));
    grid->addWidget(new QLabel(QStringLiteral("Ports:")), 3, 0);
    grid->addLayout(ports, 3, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("User Name:")), 4, 0);
    grid->addWidget(box(Edit2, QStringLiteral("Logon name for server"), 21330), 4, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Password:")), 5, 0);
    grid->addWidget(box(Edit3, QStringLiteral("Logon password for server"), 21335), 5, 1, 1, 3);
    Edit3->setEchoMode(QLineEdit::Password);

    CheckBox1 = new QCheckBox(QStringLiteral("Remember Password"), page);
    CheckBox1->setToolTip(QStringLiteral("Remember logon password"));
    Help::setWhatsThisContext(CheckBox1, 21340);
    CheckBox2 = new QCheckBox(QStringLiteral("Show this dialog on startup"), page);
    CheckBox2->setToolTip(QStringLiteral("Show this dialog every time Vantorell is started?"));
    Help::setWhatsThisContext(CheckBox2, 21345);
    grid->addWidget(CheckBox1, 6, 1, 1, 3);
    grid->addWidget(CheckBox2, 7, 1, 1, 3);
    grid->setRowStretch(8, 1);
    return page;
}

QWidget *TNetLogOn::buildOptionsPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    CheckBox3 = new QCheckBox(QStringLiteral("Encrypt Transmissions:"), page);
    CheckBox3->setToolTip(QStringLiteral("Encrypt transmissions in Remote mode"));
    Help::setWhatsThisContext(CheckBox3, 21350);
    grid->addWidget(CheckBox3, 0, 0, 1, 2);
    Edit5 = new QLineEdit(page);
    Edit5->setToolTip(QStringLiteral("Used for Remote sessions"));
    Help::setWhatsThisContext(Edit5, 21355);
    grid->addWidget(new QLabel(QStringLiteral("Encryption Password:")), 1, 0);
    grid->addWidget(Edit5, 1, 1);

    CheckBox4 = new QCheckBox(QStringLiteral("Compress Transmissions:"), page);
    CheckBox4->setToolTip(QStringLiteral("Compress transmissions to reduce network traffic?"));
    Help::setWhatsThisContext(CheckBox4, 21360);
    grid->addWidget(CheckBox4, 2, 0, 1, 2);

    CompressionTrackBar = new QSlider(Qt::Horizontal, page);
    // The ten steps are the stored level itself, so fill and write pass the value through without
    // conversion.
    CompressionTrackBar->setRange(0, 9);
    CompressionTrackBar->setPageStep(1);
    CompressionTrackBar->setTickPosition(QSlider::TicksAbove);
    CompressionTrackBar->setTickInterval(1);
    CompressionTrackBar->setToolTip(QStringLiteral("Degree of compression to use"));
    Help::setWhatsThisContext(CompressionTrackBar, 21365);
    auto *scale = new QHBoxLayout;
    scale->addWidget(new QLabel(QStringLiteral("None")));
    scale->addStretch();
    scale->addWidget(new QLabel(QStringLiteral("Default")));
    scale->addStretch();
    scale->addWidget(new QLabel(QStringLiteral("Max")));
    grid->addWidget(new QLabel(QStringLiteral("Compression Level:")), 3, 0);
    grid->addWidget(CompressionTrackBar, 3, 1);
    grid->addLayout(scale, 4, 1);
    grid->setRowStretch(5, 1);
    return page;
}

void TNetLogOn::FormCreate()
{
    applyFormLook(this);
    // Clears a wait cursor that may still be set when the dialog is created, so that the user gets
    // the normal pointer in it.
    restoreDefaultCursor();
}

int TNetLogOn::connectionType() const
{
    if (ConTypeLocal->isChecked())
        return 0;
    if (ConTypeRemote->isChecked())
        return 1;
    // No choice is a state of its own: write stores it as -1, and setConnectionType turns -1 back
    // into two unchecked buttons.
    return -1;
}

void TNetLogOn::setConnectionType(int index)
{
    if (index == 0) {
        ConTypeLocal->setChecked(true);
    } else if (index == 1) {
        ConTypeRemote->setChecked(true);
    } else {
        // No item chosen: neither button shows as checked.
        auto *group = ConTypeLocal->group();
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for the two calls and then put back; otherwise the old choice would stay visible.
        group->setExclusive(false);
        ConTypeLocal->setChecked(false);
        ConTypeRemote->setChecked(false);
        group->setExclusive(true);
    }
}

// Setting texts here starts no look-up, because the filter reacts to focus changes and not to
// edits. Host and address therefore appear exactly as stored, even when they no longer belong
// together.
void TNetLogOn::fill(const ClientSettings &s)
{
    setConnectionType(s.connection);
    Edit1->setText(s.remoteHost);
    Edit4->setText(s.remoteAddress);
    Edit2->setText(s.remoteUser);
    Edit3->setText(s.remotePassword);
    Edit5->setText(s.encryptPassword);
    // setText bypasses the validator, so a stored port outside the range is still shown; OK then
    // refuses it for a remote connection.
    Edit7->setText(intText(s.mainPort));
    Edit6->setText(intText(s.adminPort));
    CheckBox1->setChecked(s.savePassword);
    CheckBox3->setChecked(s.encryptAll);
    CheckBox4->setChecked(s.compression);
    // The slider limits the value to its range: a stored 12 becomes 9 and a negative one becomes
    // 0.
    CompressionTrackBar->setValue(s.compressionLevel);
}

// Copies the boxes without checking them; the checks belong to BitBtn1Click, so this is meant to
// follow an accepted dialog.
void TNetLogOn::write(IniFile &ini) const
{
    ini.writeInteger(section, QStringLiteral("Connection"), connectionType());
    // This text is the same for both connection types; only "Connection" carries the user's
    // choice.
    ini.writeString(section, QStringLiteral("Session Type"), QStringLiteral("Remote"));
    ini.writeString(section, QStringLiteral("Remote Host"), Edit1->text());
    ini.writeString(section, QStringLiteral("Remote Address"), Edit4->text());
    // An empty port box is written as 0. This can happen with a local connection, where OK skips
    // the port checks.
    ini.writeInteger(section, QStringLiteral("Main Port"), Edit7->text().toInt());
    ini.writeInteger(section, QStringLiteral("Admin Port"), Edit6->text().toInt());
    ini.writeString(section, QStringLiteral("Remote User"), Edit2->text());
    const bool remember = CheckBox1->isChecked();
    // Without "Remember Password" an empty text is written over the entry, rather than leaving it
    // out, so that a password saved earlier does not remain.
    ini.writeString(section, QStringLiteral("Remote Password"), remember ? Edit3->text() : QString());
    ini.writeBool(section, QStringLiteral("Save Password"), remember);
    ini.writeBool(section, QStringLiteral("Show Net Logon"), CheckBox2->isChecked());
    ini.writeBool(section, QStringLiteral("Encrypt All"), CheckBox3->isChecked());
    // Unlike the log-on password, this entry is left untouched when the option is off, so an
    // earlier encryption password stays in the file. The compression level below follows the same
    // rule.
    if (CheckBox3->isChecked())
        ini.writeString(section, QStringLiteral("Encrypt Password"), Edit5->text());
    ini.writeBool(section, QStringLiteral("Compression"), CheckBox4->isChecked());
    if (CheckBox4->isChecked())
        ini.writeInteger(section, QStringLiteral("Compression Level"), CompressionTrackBar->value());
}

void TNetLogOn::Edit1Exit()
{
    Edit4->setText(m_lookups.addressForHost(Edit1->text()));
    if (!Edit1->text().isEmpty() && Edit4->text() != noAddress)
        Edit7->setFocus();
}

void TNetLogOn::Edit4Exit()
{
    // An address that is not valid gives an empty text, so the host box is cleared as well.
    Edit1->setText(m_lookups.hostForAddress(Edit4->text()));
}

void TNetLogOn::refuse(const QString &message, QLineEdit *focus)
{
    // The message box takes the active window away, which the event filter does not count as
    // leaving a box. The first page is then brought to the front because each box passed here is
    // on it.
    Dialogs::messageDlg(message, mtError, mbOK);
    PageControl1->setCurrentIndex(0);
    focus->setFocus();
}

bool TNetLogOn::portAcceptable(QLineEdit *box)
{
    bool ok = false;
    const int port = box->text().toInt(&ok);
    // An empty box fails through ok, and 0 through the lower limit, although the validator accepts
    // typing it.
    if (ok && port >= 1 && port <= 65535)
        return true;
    refuse(QStringLiteral("Please enter the port as a whole number from 1 to 65535."), box);
    return false;
}

void TNetLogOn::BitBtn1Click()
{
    // The embedded (local) database needs no server: its user saves the
    // dialog without one.
    if (connectionType() == 0) {
        accept();
        return;
    }
    // The server is checked before the ports, and each failure returns at once, so the user sees
    // one message at a time.
    if (Edit1->text().isEmpty() || Edit4->text().isEmpty() || Edit4->text() == noAddress) {
        refuse(QStringLiteral("Cannot locate a database server!"), Edit1);
        return;
    }
    // A bad main port ends the test before the admin port is looked at, which keeps the focus on
    // the first box that needs correcting.
    if (!portAcceptable(Edit7) || !portAcceptable(Edit6))
        return;
    accept();
}

void TNetLogOn::SpeedButton7Click()
{
    Help::showContext(502300);
}

void TNetLogOn::ExplainButtonClick()
{
    Help::enterWhatsThisMode();
}

bool TNetLogOn::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a box for another control of the dialog; the dialog losing the
    // active window (a message box, another program) is no exit.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == Edit1)
                guarded([this] { Edit1Exit(); });
            else if (watched == Edit4 || watched == Edit7 || watched == Edit6)
                guarded([this] { Edit4Exit(); });
        }
    }
    // The event is passed on and not swallowed, so the box still does its own focus handling, but
    // only after the look-up has finished.
    return QDialog::eventFilter(watched, event);
}
