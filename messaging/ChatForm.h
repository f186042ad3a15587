#pragma once
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class ChatClient;
class GradientPanel;
class QListWidget;
class QPushButton;
class QTextEdit;
class QToolButton;

// The entry box of the chat window: Enter sends (enterPressed), Ctrl+Enter
// or Shift+Enter puts a line break in the text.
class ChatEntryBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ChatEntryBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The smiley palette: a click chooses the smiley under the mouse.
class SmileyPalette : public QLabel
{
    Q_OBJECT

public:
    explicit SmileyPalette(QWidget *parent = nullptr);

Q_SIGNALS:
    void chosen(int smiley);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The team chat window ("Team Chat"): one conversation of the users through
// a chat server (outside the system) named by [CHAT] Host and Port of
// "Tolva.Ini". It connects when first shown and announces the user; the
// names online are listed on the right; Enter sends the entry with the
// chosen smiley; every line the server relays is shown with its smiley, the
// user's own in red and the others' in blue. Nothing waits on the network:
// the connection runs on the event loop. A failed attempt or a lost
// connection says so in the pane, and Connect tries again. Closing the
// window logs off.
class TChatForm : public QWidget
{
    Q_OBJECT

public:
    explicit TChatForm(QWidget *parent = nullptr);
    ~TChatForm() override;

    // The chat server of the settings.
    QString Host;
    int Port = 23;
    // The log-on user ID when the window was made: the name it announces
    // and by which its own lines are known.
    QString UserID;

    // Handlers.
    void FormCreate();
    void SpeedButton1Click();   // Close
    void SpeedButton2Click();   // Connect
    void SpeedButton3Click();   // Log-off
    void SpeedButton7Click();   // Help
    void ExplainButtonClick();
    void Button1Click();        // Refresh List
    void Memo1Enter();          // Enter in the entry box: send
    void Image1Click(int smiley);

    bool isConnected() const;
    // The smiley the next entry is sent with.
    int chosenSmiley() const { return m_smiley; }

    // Smiley n (0 to 29) of the picture sheet, 21 by 21 pixels.
    static QImage SmileyPicture(int n);
    // The name of smiley n as a picture of the pane's document.
    static QString SmileyResourceName(int n);
    static const QColor OwnLineColor;
    static const QColor OtherLineColor;

    GradientPanel *Panel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;   // Close
    QToolButton *SpeedButton2 = nullptr;   // Connect
    QToolButton *SpeedButton3 = nullptr;   // Log-off
    QToolButton *SpeedButton7 = nullptr;   // Help
    QToolButton *ExplainButton = nullptr;
    QTextEdit *memLines = nullptr;         // the conversation
    GradientPanel *Panel5 = nullptr;
    QLabel *Image2 = nullptr;              // the chosen smiley
    ChatEntryBox *Memo1 = nullptr;         // the entry box
    GradientPanel *Panel4 = nullptr;
    QListWidget *lbClients = nullptr;      // names online
    QPushButton *Button1 = nullptr;        // Refresh List
    SmileyPalette *Image1 = nullptr;       // the smiley palette
    ChatClient *IdTCPClient1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Closing logs off.
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void connectToServer();
    void setConnectedLook(bool connected);
    void onConnected();
    void onConnectFailed(const QString &reason);
    void onLost(const QString &reason);
    void onLineReceived(const QString &line);
    void addPaneLine(const QString &text, int smiley, const QColor &colour, bool indented);
    void showChosenSmiley();

    int m_smiley = 29;
    bool m_shown = false;
    bool m_paneUsed = false;   // the first line goes into the empty first paragraph
};
