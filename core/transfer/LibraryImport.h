#pragma once

#include "core/models/OutputType.h"
#include "core/transfer/ImportControl.h"
#include "core/transfer/ImportResult.h"
#include "core/transfer/UnfinishedImport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace cadrel::core {

class LibraryStore;
class LocalWrites;
class SyncEngine;

// Imports prompts from library export files (json, cadrel; any other extension is tried as one
// and otherwise read as text), markdown (md, markdown) and plain-text (txt) files. Nothing is
// cached and nothing is sent here: every prompt becomes a promptCreate operation in the outbox
// through LocalWrites, and every import ends with a drain. Only operations actually stored count as
// imported. Owned by the composition root, so an import runs to its end when its window closes.
//
// Files are checked before they are read (ImportFile) and read on worker threads; an export is
// streamed and queued a slice at a time, one transaction per slice that also records how far the
// import has come (UnfinishedImport), and a drain is asked for after each slice so sending starts
// while the rest is queued. Imports run one after another. Each writes through a BackgroundWriter
// of the account signed in when it was asked for: once that account ends here it stops, and
// nothing of it (operations, its position) reaches the store after that.
class LibraryImport : public QObject {
    Q_OBJECT

public:
    LibraryImport(LocalWrites& writes, SyncEngine& sync, QObject* parent = nullptr);

    // Imports the files in order, then drains the outbox and waits for the drain to settle (also
    // for an empty list). control (may be null) receives the progress and holds the Cancel.
    QCoro::Task<ImportResult> importFiles(QStringList paths, std::shared_ptr<ImportControl> control = {});

    // The import that stopped before it ended (the program was stopped), while none runs here.
    std::optional<UnfinishedImport> unfinished();
    // Imports what that import left: the prompts its file had not queued, then its later files.
    QCoro::Task<ImportResult> importRest(std::shared_ptr<ImportControl> control = {});
    // Forgets it; what it queued stays queued.
    void discardUnfinished();

    // Prompts queued per transaction, and the most bytes of export text read for one slice.
    static constexpr int slicePrompts = 250;
    static constexpr qint64 sliceBytes = 4 * 1024 * 1024;

    // The create body of a markdown or text file; none when the bytes are not UTF-8 text.
    static std::optional<QJsonObject> textPayload(const QByteArray& bytes, const QString& path,
                                                  OutputType type);

signals:
    // An import ended (the next one may start).
    void importEnded();

private:
    struct Run;

    QCoro::Task<ImportResult> run(UnfinishedImport record, std::shared_ptr<ImportControl> control);
    QCoro::Task<> importFile(Run& run, qint64 alreadyQueued);
    // An export file; false when the file is no export and may be read as text instead.
    QCoro::Task<bool> importExport(Run& run, qint64 alreadyQueued, bool textIfNotExport);
    QCoro::Task<> importText(Run& run, qint64 alreadyQueued);
    // Queues the payloads and records the position in one transaction; false if it was refused.
    bool queueSlice(Run& run, const QList<QJsonObject>& payloads);
    void forgetRecord();

    LocalWrites& m_writes;
    LibraryStore& m_store;
    SyncEngine& m_sync;
    bool m_running = false;
};

} // namespace cadrel::core
