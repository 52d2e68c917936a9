#pragma once

#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStoreConfig.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace cadrel::core {

// Prompts read from the store's file, each with its row id, not yet in any store.
using PromptRows = std::vector<std::pair<CachedPromptPtr, qint64>>;
// Looks at a part of the prompts' rows on the thread that read it, before the part is handed over:
// nothing else holds its prompts yet.
using PromptRowsVisitor = std::function<void(const PromptRows& rows)>;

// The store's check for damage inside (StoreDamageCheck) run on a thread of its own from the very
// start of the program, while the rest of the start (the GUI's connection, the single-instance
// channel) is made, instead of when the store opens. It takes the first location whose file
// exists, the one the store opens unless that file proves unusable.
class StoreCheckAhead {
public:
    // What the check found in a file: the damage, or nothing when the file is sound; and the
    // prompts' rows being read from it, when readPromptRows() was asked.
    struct Verdict {
        std::optional<QString> damage;
        QList<QFuture<std::optional<PromptRows>>> rows;
    };

    explicit StoreCheckAhead(const QList<LibraryStoreConfig>& candidates);
    // Stops the check if it still runs (a start that hands its request to the running instance
    // and leaves does not wait for it).
    ~StoreCheckAhead();
    StoreCheckAhead(const StoreCheckAhead&) = delete;
    StoreCheckAhead& operator=(const StoreCheckAhead&) = delete;

    // Starts reading the prompts' rows of the file being checked, on worker threads, as the store
    // does once it opened (once the program knows it is the one that opens the store, and the
    // application object exists). `visit` sees each part as it is read, on its thread.
    void readPromptRows(PromptRowsVisitor visit = {});
    // Waits for the check to end.
    void wait();
    // Waits for the check and hands its verdict over once, for the file about to be opened. Nothing
    // when that file was not the one checked, when the check came to no verdict (it could not read
    // the file, or was stopped), or when the file changed or was replaced since: the store then
    // checks it as it opens.
    std::optional<Verdict> takeVerdictFor(const QString& filePath);

private:
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> identityOf(const QString& filePath);
    static void waitFor(const QList<QFuture<std::optional<PromptRows>>>& rows);
    void check();

    // The location checked, when a file was.
    std::optional<LibraryStoreConfig> m_checked;
    QList<QFuture<std::optional<PromptRows>>> m_rows;
    std::optional<FileIdentity> m_checkedIdentity;
    std::optional<Verdict> m_verdict;
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

} // namespace cadrel::core
