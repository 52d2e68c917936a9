#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::core {

// The outcome of an import of several files.
struct ImportResult {
    // Prompts whose creation was stored in the outbox.
    int imported = 0;
    // Files that could not be imported, and prompts whose creation could not be stored.
    int failed = 0;
    // One "<file>: <reason>" per failure, in file order, in words for the user.
    QStringList errors;
    // One "<file>: <detail>" per failure that has a technical detail (a reader's or the system's own
    // text), in file order: shown only when the user asks for the details.
    QStringList details;
    // The user stopped the import; what was queued before stays queued.
    bool cancelled = false;
    // The account it was asked for ended (signed out, expired, another account) and it stopped:
    // nothing of it is to be shown to whoever is signed in now but that it stopped.
    bool accountEnded = false;

    // The toast after an import: what was imported, then what failed: the failure itself when one
    // file failed; when several did, how many and the first one's, the rest left to the details.
    QString summary() const;
    // Behind the toast's Details: when several files failed, every file's words, then the
    // technical text of those that have it.
    QString detailsText() const;
};

} // namespace cadrel::core
