#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;

namespace engine {
class DataSource;
class Dataset;
class Field;
}

// The link between one data-aware control and one field of a data source,
// shared by every bound control (DbEdit, DbMemo, DbCheckBox, ...).
//
// The control shows the field of the current record (its display text, so
// the field's onGetText applies) and follows every move, post, cancel, open
// and close of the dataset. A change the user makes is held by the control
// ("modified") and written to the field when the control loses focus, when
// the user presses Enter in a one-line control, or in the update-record step
// before a post (DbBinding::updateRecord, which the record button bar runs
// before Save and before every move).
//
// While the dataset browses, a bound control refuses changes unless the data
// source allows auto-edit (the default, as on the desktop platform): then the
// first editing key puts the dataset into edit and the key goes on. Escape
// drops a pending change and shows the field again.
//
// The control supplies three hooks: showValue (show field(), or blank when it
// is nullptr), writeValue (store the control's value in the field) and
// showReadOnly (look read-only or not).
class DbBinding : public QObject
{
    Q_OBJECT

public:
    explicit DbBinding(QWidget *control);
    ~DbBinding() override;

    QWidget *control() const;
    engine::DataSource *dataSource() const;
    void setDataSource(engine::DataSource *source);
    QString dataField() const { return m_fieldName; }
    void setDataField(const QString &name);

    // The bound field of the current record; nullptr while the dataset is
    // closed or has no field of that name.
    engine::Field *field() const;
    engine::Dataset *dataset() const;

    // The control's own read-only setting (the field's and the dataset's
    // apply as well).
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // The dataset is in Edit or Insert state.
    bool editing() const;
    // The field may be written by this control at all: a data field, not
    // read-only, not an AutoInc, of a dataset that can be modified.
    bool fieldWritable() const;
    // Whether the control shows itself read-only now.
    bool effectiveReadOnly() const;

    // The control is about to change by the user's hand: makes sure the
    // dataset is editing (putting a browsing dataset into edit when auto-edit
    // allows; a failure such as a locked record is reported). False when the
    // change must be refused.
    bool edit();
    // The control changed by the user's hand, after the fact (paste from a
    // menu, a pick from a pop-up): like edit(), but the control keeps what it
    // shows; when the change is refused the field's value is shown again.
    void userChanged();
    // Marks the control's value as a pending change.
    void modified();
    bool isModified() const { return m_modified; }
    // Writes a pending change to the field; raises what the field raises
    // (a text that is not a number for a numeric field, ...), keeping the
    // change pending.
    void updateRecord();
    // Drops a pending change and shows the field's value again.
    void reset();

    // Hooks of the control.
    std::function<void()> showValue;
    std::function<void(engine::Field &)> writeValue;
    std::function<void(bool readOnly)> showReadOnly;
    // Whether a key press changes the control (defaults: printable text,
    // Backspace, Delete, cut, paste, undo, redo).
    std::function<bool(const QKeyEvent &)> isEditKey;
    // Enter writes the pending change (one-line controls).
    bool writeOnEnter = true;

    // Auto-edit of a data source (default true): typing into a bound control
    // of a browsing dataset puts the dataset into edit.
    static bool autoEdit(const engine::DataSource *source);
    static void setAutoEdit(engine::DataSource *source, bool on);
    // The update-record step: writes the pending change of every control
    // bound to the source (raises the first failure).
    static void updateRecord(engine::DataSource *source);
    // The same for every bound control inside the window.
    static void updateRecords(const QWidget *window);
    static bool defaultEditKey(const QKeyEvent &event);

Q_SIGNALS:
    // The control now shows another value of the field (moved, posted, ...).
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSource();
    void refresh();
    void refreshLook();
    void onDataChanged(engine::Field *field);
    void writeOnLeave();

    QPointer<QWidget> m_control;
    QPointer<engine::DataSource> m_source;
    QString m_fieldName;
    QMetaObject::Connection m_dataConnection;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_goneConnection;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_keepShown = false;   // the dataset is being put into edit after the control changed
    bool m_writing = false;
};
