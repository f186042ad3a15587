#pragma once
#include <QDialog>
#include <QStringList>

class QListWidget;
class TDeskDiary;

// A check list of the company's users for the desk diary: each item a
// schedule name (the user's log-on ID in upper case), in the order of the
// staff table.
class TDiaryResourceList : public QDialog
{
    Q_OBJECT

public:
    QListWidget *ResourcesCheckList = nullptr;

    // The ticked names, in list order.
    QStringList Ticked() const;
    // Ticks exactly the names given (letter case ignored).
    void SetTicked(const QStringList &names);
    QStringList Names() const;

protected:
    TDiaryResourceList(TDeskDiary *diary, const QString &name, int helpContext);
    // The users' schedule names; errors while reading leave the list short.
    static QStringList userNames();
    void addNames();
    void showEvent(QShowEvent *event) override;
    virtual void FormShow() = 0;

    TDeskDiary *m_diary;

private:
    bool m_shown = false;
};

// Chooses the schedules that hold the diary's selected appointment: ticking a
// user shares it into that user's diary, unticking takes it out of it. With
// nobody ticked, OK deletes the appointment after a confirmation.
class TShare : public TDiaryResourceList
{
    Q_OBJECT

public:
    explicit TShare(TDeskDiary *diary);
    void done(int result) override;

    // Shows the dialog for the diary's selected appointment.
    static void Run(TDeskDiary *diary);

protected:
    void FormShow() override;
};

// Chooses the users whose diaries the diary's team view shows side by side.
// OK sets the day view's team list and the week and month views' schedule
// lists to the ticked names.
class TVisibleResources : public TDiaryResourceList
{
    Q_OBJECT

public:
    explicit TVisibleResources(TDeskDiary *diary);
    void done(int result) override;

    static QString HeaderText() { return QStringLiteral("Set checkmark to view diary"); }

    // Shows the dialog; true after OK, with the chosen schedules.
    static bool Run(TDeskDiary *diary, QStringList &schedules);

protected:
    void FormShow() override;
};
