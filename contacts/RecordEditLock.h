#pragma once

namespace engine {
class Table;
}

// Puts the table's current record into edit, which locks it. A refusal is
// logged with `what` and told to the user (another user's lock, or any other
// cause); false then, and the table is not in edit.
bool lockRecordForEditing(engine::Table &t, const char *what);
