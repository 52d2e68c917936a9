#pragma once

#include <QString>

#include <optional>

struct sqlite3;

namespace cadrel::core::StoreDamageCheck {

// A file whose header is sound may still have a page overwritten inside it: read as is, the
// library would show empty (or partly) and its owed operations would never leave. A full
// integrity check reads every page of the file, more than a start can spend on a large library,
// so the check is sized to what the start reads: the small tables (the outbox among them) are
// checked whole, page by page; the prompts' table, read row by row at every start anyway, is
// walked through the table and through its index, which must agree.
//
// Returns what was found damaged, or nothing when the file is sound. Throws StoreError when the
// file could not be read for another reason (StoreBusyError, without a path, when it was busy).
std::optional<QString> damageInside(sqlite3* db);

} // namespace cadrel::core::StoreDamageCheck
