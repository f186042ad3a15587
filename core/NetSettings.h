#pragma once
#include "core/ClientSettings.h"

#include <QDialog>
#include <QString>
#include <functional>

class IniFile;
class GradientPanel;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;


// Host look-ups of the dialog. The address of a host: "0.0.0.0" for an empty
// host; a host that starts with a digit is its own address when it is a valid
// dotted address (else empty); any other host is resolved by name to four
// decimal numbers joined by "." (empty when it cannot be resolved). The host
// of an address: the name a reverse look-up finds for a valid dotted address;
// the address itself when no name is registered for it (so that a server
// known only by its address can still be saved); empty for anything else.
struct HostLookups {
    // Name to IPv4 dotted address ("" when unresolved); reverse look-up ("" when
    // no name is registered). Empty functions use the system's resolver.
    std::function<QString(const QString &name)> resolveName;
    std::function<QString(const QString &address)> reverseLookup;

    QString addressForHost(const QString &host) const;
    QString hostForAddress(const QString &address) const;
};

// Four whole numbers from 0 to 255 joined by ".", nothing else.
bool isDottedAddress(const QString &text);

// The network-settings dialog ("Network Settings"): local or remote
// connection, the server's host, address and ports, the server log-on, and
// encryption and compression. It is filled from the settings file and writes
// back on OK; saved settings take effect at the next start.
class TNetLogOn : public QDialog
{
    Q_OBJECT

public:
    explicit TNetLogOn(QWidget *owner = nullptr);
    ~TNetLogOn() override;

    // Fills every box from the settings (the start-up check box included).
    void fill(const ClientSettings &settings);
    // Writes the boxes to [Client Settings], in the dialog's order.
    void write(IniFile &ini) const;

    int connectionType() const;          // the radio group's index: 0 local, 1 remote
    void setConnectionType(int index);

    void setHostLookups(HostLookups lookups) { m_lookups = std::move(lookups); }

    // Handlers.
    void FormCreate();
    void Edit1Exit();                    // host box left: find its address
    void Edit4Exit();                    // address or a port box left: find the host name
    void BitBtn1Click();                 // OK
    void SpeedButton7Click();            // Help
    void ExplainButtonClick();

    GradientPanel *TopPanel = nullptr;
    QGroupBox *ConTypeRadio = nullptr;
    QRadioButton *ConTypeLocal = nullptr;
    QRadioButton *ConTypeRemote = nullptr;
    QPushButton *SpeedButton7 = nullptr;  // Help
    QPushButton *ExplainButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *BitBtn1 = nullptr;       // OK
    QTabWidget *PageControl1 = nullptr;
    QLineEdit *Edit1 = nullptr;           // host
    QLineEdit *Edit4 = nullptr;           // address
    QLineEdit *Edit7 = nullptr;           // main port
    QLineEdit *Edit6 = nullptr;           // admin port
    QLineEdit *Edit2 = nullptr;           // user
    QLineEdit *Edit3 = nullptr;           // password
    QCheckBox *CheckBox1 = nullptr;       // Remember Password
    QCheckBox *CheckBox2 = nullptr;       // Show this dialog on startup
    QCheckBox *CheckBox3 = nullptr;       // Encrypt Transmissions
    QLineEdit *Edit5 = nullptr;           // encryption password
    QCheckBox *CheckBox4 = nullptr;       // Compress Transmissions
    QSlider *CompressionTrackBar = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildHostPage();
    QWidget *buildOptionsPage();
    bool portAcceptable(QLineEdit *box);
    void refuse(const QString &message, QLineEdit *focus);

    HostLookups m_lookups;
};
