/*
 * Wraps an edit so that an engine refusal becomes a message and a false return instead of an
 * exception.
 */
#include "contacts/RecordEditLock.h"
#include "contacts/Logging.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"

bool lockRecordForEditing(engine::Table &t, const char *what)
{
    try {
        t.edit();
        return true;
    } catch (const EDBISAMEngineError &e) {
        // The cause is logged before the dialog opens. Exceptions of other types are not caught
        // and pass to the caller.
        engine::logCaughtFailure(lcContacts(), what);
        if (e.ErrorCode == engine::RecordLocked)
            Dialogs::showMessage(
                QStringLiteral("This record is being edited by another\ruser and cannot be edited at this time."));
        else
            Dialogs::showMessage(QStringLiteral("Cannot lock record for editing"));
        return false;
    }
}
