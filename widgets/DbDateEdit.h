#pragma once
#include "widgets/DbBinding.h"

#include "widgets/DateBox.h"

// A date picker bound to a Date or DateTime field (the platform's DB date
// edit): the program's date box (DateBox: typed, stepped with the arrow keys
// or picked from its calendar). An empty field shows a blank box, whose
// calendar opens at today and into which a date is typed as into any other;
// clearing the box (Delete with the whole text selected, see clearDate, or
// every character deleted) stores an empty field. For a DateTime field only
// the date part changes. The date is written when the control loses focus or
// in the update-record step (see DbBinding).
class DbDateEdit : public DateBox
{
    Q_OBJECT

public:
    explicit DbDateEdit(QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

    // Whether the box shows no date.
    bool isBlank() const { return date() == minimumDate(); }
    // Empties the box, as the user's Delete does (the dataset is put into
    // edit as for any change).
    void clearDate();

    void stepBy(int steps) override;

protected:
    bool mayBeBlank() const override { return true; }
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showDate(const QDate &date);

    DbBinding m_binding;
    bool m_showing = false;
};
