#pragma once
#include <QDialog>
#include <QUrl>

class GradientPanel;
class QLabel;
class QPushButton;

// The about box ("About Vantorell CRM"): the product, its version and its
// maker, whose name links to the maker's web page.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *owner = nullptr);
    ~TAboutBox() override;

    // Handlers.
    void FormCreate();
    // Opens the maker's web page in the default browser.
    void JvLinkLabel1LinkClick();

    // The maker's web page.
    static QUrl MakerUrl();

    GradientPanel *LeftPanel = nullptr;    // fixed colours, whatever the theme
    GradientPanel *JvGradient2 = nullptr;  // the form's look
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;         // "Vantorell"
    QLabel *Purpose = nullptr;             // "Customer\r\nRelations\r\nManagement"
    QLabel *Title = nullptr;               // "Vantorell CRM"
    QLabel *Version = nullptr;
    QLabel *Copyright = nullptr;           // the year
    QLabel *JvLinkLabel1 = nullptr;        // the maker's name
    QPushButton *OKButton = nullptr;
};
