#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

namespace cadrel::core {

class LibraryStore;
class StoreError;
struct StoreChanges;

// Finishes the erase a store emptied for another person owes (LibraryStore::clearAndErase records
// it with the emptying): an emptying recorded as owed that did not happen (another program held the
// file, the disk was full, a kill) is done first; the copies kept of a library found damaged
// (StoreCopies, beside every place a library is opened from) go unless they are the library of
// whoever the store now belongs to, and what the emptying left in the file and its log is erased;
// then the record goes. Tried right after each such emptying or record, once when made (at the
// start, before the library is read, for what a quit or a kill cut short) and then on a timer for
// as long as it stays owed. The emptying and the erase run on a thread of their own
// (LibraryStore::startClearAndErase, startErase), and fail at once while another program holds the
// file, reading or writing: nothing waits for it on the window's thread.
class StoreEraseRetry : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{1000};

    // libraryFiles: every place a library is opened from, the store's own file among them.
    StoreEraseRetry(LibraryStore& store, QStringList libraryFiles, QObject* parent = nullptr);
    ~StoreEraseRetry() override;

    // Whether the erase is still owed.
    bool owed() const;
    // What the user is told while a try could not finish the erase, or nothing.
    std::optional<QString> notice() const { return m_notice; }
    // The technical words behind it, for its details.
    QString details() const { return m_details; }

    // Tries once control is back in the event loop, when the erase is owed: after a session's
    // end, whose emptying may have been left owed.
    void queueTry();

signals:
    void noticeChanged();
    // A try that left the erase owed (held up, to be tried again on the timer).
    void heldUp();

private:
    // What keeps the erase from being done: another program reading the file or writing to it,
    // a disk with no space left.
    enum class Held { no, reading, writing, noSpace };
    static Held heldBy(const StoreError& error);
    QString noticeFor(Held held) const;
    // Tried again on the timer, the user told why meanwhile.
    void keepTrying(Held held, const QString& details);
    void emptied(const StoreChanges& changes);
    // The store's emptying or erase, made on a thread of its own, ended.
    void backgroundEnded();
    void scheduleTry();
    void tryNow();
    // Removes the kept copies that are not the store owner's; returns why some could not go.
    std::optional<QString> removeCopies();
    // Whether no other program holds an older state of the file (which keeps the log from being
    // folded back whole): a look that does not wait.
    bool logFree() const;
    // Whether another program holds the file's write lock: a look on a connection kept open for
    // it while an emptying is owed, so a try the lock refuses costs no thread or connection of
    // its own (and leaves the store as it was).
    bool writerHolds();
    void dropProbe();
    void show(const std::optional<QString>& notice, const QString& details);
    // The library the notice names, as the person at the screen knows it.
    QString whoseLibrary() const;

    LibraryStore& m_store;
    QStringList m_files;
    QTimer m_timer;
    bool m_tryQueued = false;
    // Whether the store was emptied, or a session ended, since this start.
    bool m_endedHere = false;
    // Whether a try is emptying the store itself.
    bool m_emptying = false;
    // Whether the erase a try started went through (its record of it aside).
    bool m_erasedHere = false;
    std::optional<QString> m_notice;
    QString m_details;
    // The connection writerHolds() looks through, while one is open.
    QString m_probe;
};

} // namespace cadrel::core
