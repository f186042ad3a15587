/*
 * Builds the chat window and ties its widgets to one ChatClient. A line from the server goes
 * through parseServerLine and then either refills the list of people or is added to the pane; what
 * the user types goes with the chosen smiley through entryLine to the client. The client's signals
 * for a connection made, failed, lost or closed lead to setConnectedLook, which switches the
 * buttons, the entry box and the list. The constructor runs build() before FormCreate(), since the
 * latter already works on the widgets.
 */
#include "messaging/ChatForm.h"

#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "messaging/ChatClient.h"
#include "messaging/ChatProtocol.h"
#include "messaging/Logging.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The topic for the window as a whole, used by the Help button and as the window's what's-this
// help; single widgets have topics of their own.
constexpr int HelpContext = 501800;
// 16 points on the pane's 96-dots-per-inch layout.
constexpr qreal ChatIndent = 16.0 * 96.0 / 72.0;
}

// Red marks the lines that come back under this user's own name, blue all others; onLineReceived
// chooses.
const QColor TChatForm::OwnLineColor(255, 0, 0);
const QColor TChatForm::OtherLineColor(0, 0, 255);

// The entry box ----------------------------------------------------------------------

ChatEntryBox::ChatEntryBox(QWidget *parent) : QPlainTextEdit(parent) {}

// Enter alone is kept from the base class, so it sends the message and leaves no line break in the
// box. With Ctrl or Shift it puts a line break in instead. The Return key and the keypad's Enter
// count alike.
void ChatEntryBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    Q_EMIT enterPressed();
}

// The palette ------------------------------------------------------------------------

SmileyPalette::SmileyPalette(QWidget *parent) : QLabel(parent) {}

void SmileyPalette::mousePressEvent(QMouseEvent *event)
{
    // The label has exactly the size of its picture, so a position in the widget is also one in
    // the picture. A result below 0 counts as no smiley, and the click does nothing.
    const int n = ChatProtocol::smileyAt(event->position().toPoint().x(), event->position().toPoint().y());
    if (n >= 0)
        Q_EMIT chosen(n);
}

// The pictures -----------------------------------------------------------------------

QImage TChatForm::SmileyPicture(int n)
{
    using namespace ChatProtocol;
    // A number out of range is drawn as the default smiley, so a caller gets a picture for
    // whatever number it passes.
    if (n < 0 || n >= SmileyCount)
        n = DefaultSmiley;
    static const QColor faces[SmileyColumns] = {QColor(255, 221, 51), QColor(255, 170, 60), QColor(140, 220, 110),
                                                QColor(130, 190, 255), QColor(255, 150, 190), QColor(200, 170, 255)};
    // The column picks the colour of the face and the row its expression. With six columns, for
    // example, number 20 is column 2 (20 % 6) and row 3 (20 / 6): a green face that winks.
    const int column = n % SmileyColumns, row = n / SmileyColumns;
    QImage image(SmileyCell, SmileyCell, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the corners round the face would show garbage
    // without this.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 0), 1));
    p.setBrush(faces[column]);
    p.drawEllipse(QRectF(1.5, 1.5, 18, 18));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    // Eyes: a wink on row 3.
    p.drawEllipse(QRectF(6, 6.5, 2.5, 3));
    if (row == 3) {
        // The eyes are filled shapes with no outline, but a line needs a pen; it is set for the
        // wink only and taken off again.
        p.setPen(QPen(Qt::black, 1.2));
        p.drawLine(QPointF(12, 8), QPointF(15, 8));
        p.setPen(Qt::NoPen);
    } else {
        p.drawEllipse(QRectF(12.5, 6.5, 2.5, 3));
    }
    p.setPen(QPen(Qt::black, 1.4));
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(6, 8, 9, 7);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. An arc from
    // 200 spanning 140 runs to 340 degrees, the lower part of the ellipse, and so smiles; one from
    // 20 to 160 is the upper part and looks sad. The chord from 180 to 360 is the lower half
    // closed by a straight line.
    switch (row) {
    case 0: p.drawArc(mouth, 200 * 16, 140 * 16); break;                         // smile
    case 1: p.setBrush(Qt::white); p.drawChord(mouth, 180 * 16, 180 * 16); break;  // grin
    case 2: p.drawArc(QRectF(6, 13, 9, 6), 20 * 16, 140 * 16); break;           // sad
    case 3: p.drawArc(mouth, 200 * 16, 140 * 16); break;                         // wink
    default: p.drawEllipse(QRectF(8.5, 12, 4, 4)); break;                        // surprise
    }
    return image;
}

// Links a picture in the pane to its image: build() registers smiley 3 as "smiley:3" and
// addPaneLine inserts an image of that name. Both must take the name from here, or the pane finds
// no picture.
QString TChatForm::SmileyResourceName(int n)
{
    return QStringLiteral("smiley:%1").arg(n);
}

// The window -------------------------------------------------------------------------

TChatForm::TChatForm(QWidget *parent) : QWidget(parent)
{
    build();
    FormCreate();
}

TChatForm::~TChatForm() = default;   // the connection logs off as it goes

// Widgets get a parent here or through their layout, so Qt deletes them with the window and the
// member pointers own nothing. Signals are connected last, when the widgets their slots use exist.
void TChatForm::build()
{
    using namespace ChatProtocol;
    setObjectName(QStringLiteral("ChatForm"));
    setWindowTitle(QStringLiteral("Team Chat"));
    resize(511, 467);
    Help::setWhatsThisContext(this, HelpContext);

    Panel1 = new GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(32);
    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QToolButton(Panel1);
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(56);
        return b;
    };
    SpeedButton1 = button(QStringLiteral("&Close"), QStringLiteral(" Click to close window"));
    // Connect and Log-off sit side by side, but setConnectedLook shows only one of them at a time.
    SpeedButton2 = button(QStringLiteral("C&onnect"), QString());
    SpeedButton3 = button(QStringLiteral("&Log-off"), QStringLiteral("Connect to/disconnect from Chat Server"));
    Help::setWhatsThisContext(SpeedButton3, 501810);
    SpeedButton7 = button(QStringLiteral("&Help"), QStringLiteral(" Show help topic for this screen"));
    ExplainButton = button(QStringLiteral("E&xplain"), QStringLiteral(" Show popup help"));
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 2, 4, 2);
    for (QToolButton *b : {SpeedButton1, SpeedButton2, SpeedButton3})
        top->addWidget(b);
    top->addStretch(1);
    top->addWidget(SpeedButton7);
    top->addWidget(ExplainButton);

    memLines = new QTextEdit(this);
    memLines->setObjectName(QStringLiteral("memLines"));
    memLines->setReadOnly(true);
    // A click in the history leaves the keyboard focus where it was, so the user can go on typing
    // in the entry box.
    memLines->setFocusPolicy(Qt::NoFocus);
    memLines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = memLines->palette();
    white.setColor(QPalette::Base, Qt::white);
    memLines->setPalette(white);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    memLines->document()->setDefaultFont(font);
    memLines->setToolTip(QStringLiteral("Converasation history"));
    Help::setWhatsThisContext(memLines, 501830);
    // Done before the first line is added: a line holds only the name of its picture, which the
    // document looks up among these resources.
    for (int n = 0; n < SmileyCount; ++n)
        memLines->document()->addResource(QTextDocument::ImageResource, QUrl(SmileyResourceName(n)),
                                          SmileyPicture(n));

    Panel5 = new GradientPanel(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(57);
    Image2 = new QLabel(Panel5);
    Image2->setFixedSize(31, 31);
    Image2->setAlignment(Qt::AlignCenter);
    Memo1 = new ChatEntryBox(Panel5);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(33);
    Memo1->setEnabled(false);
    Memo1->setToolTip(QStringLiteral("Test entry area - use <Enter> to send"));
    Help::setWhatsThisContext(Memo1, 501840);
    auto *entryColumn = new QVBoxLayout;
    entryColumn->setSpacing(1);
    entryColumn->addWidget(new QLabel(QStringLiteral("Enter your message here:"), Panel5));
    entryColumn->addWidget(Memo1);
    auto *entryRow = new QHBoxLayout(Panel5);
    entryRow->setContentsMargins(4, 2, 4, 2);
    entryRow->addWidget(Image2, 0, Qt::AlignBottom);
    entryRow->addLayout(entryColumn, 1);

    Panel4 = new GradientPanel(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedWidth(145);
    lbClients = new QListWidget(Panel4);
    lbClients->setObjectName(QStringLiteral("lbClients"));
    lbClients->setToolTip(QStringLiteral("This shows all the people currently online"));
    Help::setWhatsThisContext(lbClients, 501820);
    Button1 = new QPushButton(QStringLiteral("&Refresh List"), Panel4);
    Button1->setToolTip(QStringLiteral("Click to see who is online"));
    Button1->setEnabled(false);
    Image1 = new SmileyPalette(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Must stay the size of the picture drawn below, because SmileyPalette passes click positions
    // to smileyAt with no correction for an offset or a scale.
    Image1->setFixedSize(SmileyColumns * SmileyCell, SmileyRows * SmileyCell);
    QImage palette(SmileyColumns * SmileyCell, SmileyRows * SmileyCell, QImage::Format_ARGB32_Premultiplied);
    palette.fill(Qt::white);
    {
        // The block ends the painter before the image is turned into a pixmap. The order of the
        // cells, row by row, must match the one smileyAt uses, or a click would choose another
        // smiley than the one shown.
        QPainter p(&palette);
        for (int n = 0; n < SmileyCount; ++n)
            p.drawImage((n % SmileyColumns) * SmileyCell, (n / SmileyColumns) * SmileyCell, SmileyPicture(n));
    }
    Image1->setPixmap(QPixmap::fromImage(palette));
    Image1->setToolTip(QStringLiteral("Add smiley to message"));
    Help::setWhatsThisContext(Image1, 501850);
    auto *bevel = new QFrame(Panel4);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->setContentsMargins(2, 2, 2, 2);
    bevelLayout->addWidget(Image1, 0, Qt::AlignCenter);
    auto *right = new QVBoxLayout(Panel4);
    right->setContentsMargins(4, 4, 4, 4);
    right->addWidget(new QLabel(QStringLiteral("Who is online? "), Panel4));
    right->addWidget(lbClients, 1);
    right->addWidget(Button1);
    auto *paletteLabel = new QLabel(QStringLiteral("Smileys (click to include):"), Panel4);
    paletteLabel->setWordWrap(true);
    right->addWidget(paletteLabel);
    right->addWidget(bevel);

    auto *paneColumn = new QVBoxLayout;
    paneColumn->setSpacing(0);
    paneColumn->addWidget(memLines, 1);
    paneColumn->addWidget(Panel5);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addLayout(paneColumn, 1);
    body->addWidget(Panel4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(body, 1);

    IdTCPClient1 = new ChatClient(this);
    connect(IdTCPClient1, &ChatClient::connected, this, guard([this] { onConnected(); }));
    connect(IdTCPClient1, &ChatClient::connectFailed, this, guard([this](const QString &r) { onConnectFailed(r); }));
    connect(IdTCPClient1, &ChatClient::lost, this, guard([this](const QString &r) { onLost(r); }));
    // An end the user asked for changes the look only; no line about it goes into the pane.
    connect(IdTCPClient1, &ChatClient::closed, this, guard([this] { setConnectedLook(false); }));
    connect(IdTCPClient1, &ChatClient::lineReceived, this, guard([this](const QString &l) { onLineReceived(l); }));

    connect(SpeedButton1, &QToolButton::clicked, this, guard([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, guard([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guard([this] { SpeedButton3Click(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, guard([this] { SpeedButton7Click(); }));
    connect(ExplainButton, &QToolButton::clicked, this, guard([this] { ExplainButtonClick(); }));
    connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(Memo1, &ChatEntryBox::enterPressed, this, guard([this] { Memo1Enter(); }));
    connect(Image1, &SmileyPalette::chosen, this, guard([this](int n) { Image1Click(n); }));
}

void TChatForm::FormCreate()
{
    applyFormLook(this);
    const IniFile ini(SettingsFiles::tolvaIni());
    // Without entries in the file the client tries localhost on port 23. The port is kept as read,
    // and its range is checked only when connecting.
    Host = ini.readString(QStringLiteral("CHAT"), QStringLiteral("Host"), QStringLiteral("localhost"));
    Port = ini.readInteger(QStringLiteral("CHAT"), QStringLiteral("Port"), 23);
    // Serves two purposes: it is the first line sent after connecting, and the name by which the
    // user's own lines are told from others.
    UserID = TolvaVars::LogonUserID;
    setConnectedLook(false);
    showChosenSmiley();
}

void TChatForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing connects by itself. Later ones, as after hiding the window, leave the
    // connection as it is, so a user who has logged off stays off until pressing Connect.
    if (m_shown)
        return;
    m_shown = true;
    guarded([this] { connectToServer(); });
}

void TChatForm::closeEvent(QCloseEvent *event)
{
    // This only begins the log-off; the rest is written from the event loop. If the window is
    // deleted before that, the client's destructor flushes what is left.
    guarded([this] { IdTCPClient1->logOff(); });
    QWidget::closeEvent(event);
}

bool TChatForm::isConnected() const
{
    return IdTCPClient1->isConnected();
}

void TChatForm::connectToServer()
{
    // Reached from the first showing and from the Connect button; while an attempt or a connection
    // exists it does nothing.
    if (IdTCPClient1->state() != ChatClient::State::Disconnected)
        return;
    // The cast to quint16 below would wrap a larger number round: 65559 would quietly become port
    // 23. A bad port is reported like a failed attempt, though none is made.
    if (Port < 1 || Port > 65535) {
        onConnectFailed(QStringLiteral("port %1 is not a TCP port").arg(Port));
        return;
    }
    // setConnectedLook enables it again, whether the attempt succeeds or fails.
    SpeedButton2->setEnabled(false);   // one attempt at a time
    IdTCPClient1->connectTo(Host, quint16(Port));
}

void TChatForm::setConnectedLook(bool connected)
{
    SpeedButton2->setVisible(!connected);
    // Undoes the disabling in connectToServer even while the button is hidden, so it is usable
    // when it next appears.
    SpeedButton2->setEnabled(true);
    SpeedButton3->setVisible(connected);
    Button1->setEnabled(connected);
    Memo1->setEnabled(connected);
    // Without a connection nobody knows who is online; the next CLIENTS line fills the list again.
    if (!connected)
        lbClients->clear();
}

void TChatForm::onConnected()
{
    setConnectedLook(true);
    // The user ID goes first, before the line naming this machine and the request for the list.
    // None of them is dropped by sendLine, because the client sets its state to Connected before
    // it emits the signal.
    IdTCPClient1->sendLine(UserID);
    IdTCPClient1->sendLine(ChatProtocol::whoAmILine(QSysInfo::machineHostName()));
    IdTCPClient1->sendLine(ChatProtocol::clientsRequestLine());
}

void TChatForm::onConnectFailed(const QString &reason)
{
    // The exact reason goes to the log only; the pane shows the user a general message.
    qCWarning(lcMessaging).noquote() << "Chat server" << Host << Port << "not reached:" << reason;
    setConnectedLook(false);
    const QColor text = palette().color(QPalette::Text);
    addPaneLine(QStringLiteral("Unable to connect to the Chat Server!"), -1, text, false);
    addPaneLine(QStringLiteral(" "), -1, text, false);
    addPaneLine(QStringLiteral("Please check your settings or contact your system administrator to resolve the "
                               "problem. "),
                -1, text, false);
    addPaneLine(QStringLiteral(" "), -1, text, false);
}

void TChatForm::onLost(const QString &reason)
{
    // Comes only for an end this side did not ask for; a log-off arrives as closed instead.
    qCWarning(lcMessaging).noquote() << "Chat server connection lost:" << reason;
    setConnectedLook(false);
    addPaneLine(QStringLiteral("Connection to Chat Server has been lost."), -1, palette().color(QPalette::Text), false);
}

void TChatForm::onLineReceived(const QString &line)
{
    using ChatProtocol::ServerLine;
    const ServerLine r = ChatProtocol::parseServerLine(line);
    switch (r.kind) {
    case ServerLine::Empty:
        return;
    // Commands never reach the pane, and one other than CLIENTS is ignored. A CLIENTS line
    // replaces the whole list, so names that are gone from it disappear.
    case ServerLine::Command:
        if (r.command == QLatin1String("CLIENTS")) {
            lbClients->clear();
            lbClients->addItems(ChatProtocol::commaText(r.arguments));
        }
        return;
    case ServerLine::Chat:
    case ServerLine::Notice:
        break;
    }
    // Memo1Enter adds nothing to the pane itself, so the user's own message shows up only when the
    // server sends it back, and is recognised here by its name. The check for an empty name keeps
    // a nameless line from counting as own when UserID is empty too.
    const bool own = !r.name.isEmpty() && r.name == UserID;
    addPaneLine(r.text, r.smiley, own ? OwnLineColor : OtherLineColor, r.kind == ServerLine::Chat);
}

// Adds one paragraph at the end of the pane. A smiley below 0 means no picture, as the form's own
// messages use it.
void TChatForm::addPaneLine(const QString &text, int smiley, const QColor &colour, bool indented)
{
    QTextDocument *doc = memLines->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    // A chat line's continuation lines are indented; its first line starts
    // with the smiley at the margin.
    block.setLeftMargin(indented ? ChatIndent : 0);
    // Margin and indent cancel out on the first line only: 16 points are 16 * 96 / 72 = 21.3
    // pixels, so it starts at 21.3 - 21.3 = 0 and wrapped lines at 21.3.
    block.setTextIndent(indented ? -ChatIndent : 0);
    // An empty document already has one block, which the first line takes over; a new block would
    // leave a blank line on top. m_paneUsed is needed as well, because a first line with no text
    // and no smiley leaves the document looking untouched.
    if (doc->isEmpty() && doc->blockCount() == 1 && !m_paneUsed)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
    m_paneUsed = true;
    if (smiley >= 0) {
        QTextImageFormat picture;
        picture.setName(SmileyResourceName(smiley));
        cursor.insertImage(picture);
    }
    QTextCharFormat chars;
    chars.setForeground(colour);
    // Inserted as plain text, so tags in a message appear as they were typed and are not read as
    // HTML.
    cursor.insertText(text, chars);
    QScrollBar *bar = memLines->verticalScrollBar();
    // Each new line brings the end into view, even if the user had scrolled up to read older ones.
    bar->setValue(bar->maximum());
}

// Has to follow every change of m_smiley, or the picture beside the entry box differs from the one
// sent.
void TChatForm::showChosenSmiley()
{
    Image2->setPixmap(QPixmap::fromImage(SmileyPicture(m_smiley)));
}

// Either way of closing reaches closeEvent, which logs off.
void TChatForm::SpeedButton1Click()
{
    // Inside the main window the frame goes with the window (and closes it).
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TChatForm::SpeedButton2Click()
{
    connectToServer();
}

void TChatForm::SpeedButton3Click()
{
    // The buttons are left alone here; they change when closed() arrives, after the connection has
    // really ended.
    IdTCPClient1->logOff();
}

void TChatForm::SpeedButton7Click()
{
    Help::showContext(HelpContext);
}

void TChatForm::ExplainButtonClick()
{
    Help::enterWhatsThisMode();
}

void TChatForm::Button1Click()
{
    // The old names stay in the list until the answer comes and replaces them.
    IdTCPClient1->sendLine(ChatProtocol::clientsRequestLine());
}

void TChatForm::Memo1Enter()
{
    // sendLine drops a line when there is no connection, and clearing the box below would then
    // lose what the user typed.
    if (!IdTCPClient1->isConnected())
        return;
    IdTCPClient1->sendLine(ChatProtocol::entryLine(Memo1->toPlainText(), m_smiley));
    // A chosen smiley counts for one message; the next starts from the default again.
    m_smiley = ChatProtocol::DefaultSmiley;
    Memo1->clear();
    showChosenSmiley();
}

void TChatForm::Image1Click(int smiley)
{
    // SmileyPicture would draw the default for such a number while entryLine got the number
    // itself, so the earlier choice is kept instead.
    if (smiley < 0 || smiley >= ChatProtocol::SmileyCount)
        return;
    // The smiley is not put into the text: a message carries one, and the last click before
    // sending decides which.
    m_smiley = smiley;
    showChosenSmiley();
}
