#include "core/transfer/LibraryImport.h"

#include "core/api/WorkerThread.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncEngine.h"
#include "core/transfer/ExportFileReader.h"
#include "core/transfer/ImportFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringDecoder>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace cadrel::core {

namespace {

enum class FileKind { exportFile, markdown, text, unknown };

FileKind kindOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"json" || extension == u"cadrel")
        return FileKind::exportFile;
    if (extension == u"md" || extension == u"markdown")
        return FileKind::markdown;
    if (extension == u"txt")
        return FileKind::text;
    return FileKind::unknown;
}

// Progress bars count in ints; a file's bytes are counted in KB.
int kilobytes(qint64 bytes) {
    return int(bytes / 1024);
}

// Every future is named before it is awaited: GCC 12 destroys a temporary inside a co_await
// expression twice, and these lambdas hold shared pointers.

// The check pass reads this much per trip to the worker, so progress and Cancel stay live.
constexpr int checkPrompts = 2000;
constexpr qint64 checkBytes = 16 * 1024 * 1024;

// A future that is already finished when it is awaited does not suspend the import. On a loaded
// machine the worker is often done before this thread gets to the co_await, trip after trip: the
// whole import then ran inside one event, with the window unpainted and its Cancel unheard. Each
// trip ends with a turn of the event loop instead.
QCoro::Task<> turnEventLoop() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

struct TextRead {
    std::optional<QJsonObject> payload;
    QString error;
};

} // namespace

struct LibraryImport::Run {
    UnfinishedImport record;
    std::shared_ptr<ImportControl> control;
    // Taken when the import was asked for: once that account is gone, nothing more is written.
    BackgroundWriter writer;
    ImportResult result;

    QString path() const { return record.files.at(record.file); }
    QString fileName() const { return QFileInfo(path()).fileName(); }
    void failed(const QString& reason, int count = 1, const QString& detail = {}) {
        result.failed += count;
        result.errors.append(fileName() + QStringLiteral(": ") + reason);
        if (!detail.isEmpty())
            result.details.append(fileName() + QStringLiteral(": ") + detail);
    }
    void progress(const QString& text, int done, int total) const {
        if (control && control->progress)
            control->progress(text, done, total);
    }
    bool cancelled() {
        if (control && control->cancelled)
            result.cancelled = true;
        if (writer.ended())
            result.accountEnded = true;
        return result.cancelled || result.accountEnded;
    }
};

LibraryImport::LibraryImport(LocalWrites& writes, SyncEngine& sync, QObject* parent)
    : QObject(parent), m_writes(writes), m_store(writes.store()), m_sync(sync) {}

QCoro::Task<ImportResult> LibraryImport::importFiles(QStringList paths,
                                                     std::shared_ptr<ImportControl> control) {
    UnfinishedImport record;
    record.files = std::move(paths);
    co_return co_await run(std::move(record), std::move(control));
}

QCoro::Task<ImportResult> LibraryImport::importRest(std::shared_ptr<ImportControl> control) {
    std::optional<UnfinishedImport> record = unfinished();
    if (!record)
        record.emplace();
    co_return co_await run(std::move(*record), std::move(control));
}

std::optional<UnfinishedImport> LibraryImport::unfinished() {
    if (m_running)
        return std::nullopt;
    try {
        std::optional<UnfinishedImport> record = UnfinishedImport::load(m_store);
        if (record && !record->hasRest()) {
            UnfinishedImport::clear(m_store);
            return std::nullopt;
        }
        return record;
    } catch (const StoreError& error) {
        qWarning("Import: the unfinished import could not be read: %s", qPrintable(error.message()));
        return std::nullopt;
    }
}

void LibraryImport::discardUnfinished() {
    if (!m_running)
        forgetRecord();
}

QCoro::Task<ImportResult> LibraryImport::run(UnfinishedImport record,
                                             std::shared_ptr<ImportControl> control) {
    // The account is the one signed in when the import was asked for, not when its turn comes.
    Run run{std::move(record), std::move(control), m_writes.backgroundWriter(), {}};
    // One import at a time: each records its position in the same place.
    while (m_running)
        co_await qCoro(this, &LibraryImport::importEnded);
    m_running = true;
    const bool resuming = run.record.done > 0 || run.record.file > 0;
    if (!run.record.files.isEmpty() && !resuming)
        run.writer.record([&] { run.record.save(m_store); });
    const int first = run.record.file;
    for (int i = first; i < run.record.files.size() && !run.cancelled(); ++i) {
        qint64 alreadyQueued = run.record.done;
        if (i != first) {
            run.record.file = i;
            run.record.done = run.record.total = alreadyQueued = 0;
            run.record.size = run.record.modifiedMs = -1;
        }
        co_await importFile(run, alreadyQueued);
        QCoro::Task<> turn = turnEventLoop();
        co_await turn;
    }
    // An import whose account ended leaves the store alone: it is the next account's now, or
    // (after an expired session) still holds this one's record, to offer the rest at its return.
    run.writer.record([&] { UnfinishedImport::clear(m_store); });
    m_running = false;
    emit importEnded();
    if (run.control && run.control->queued)
        run.control->queued();
    // Ended while the last slice was read, after the last look between slices: nothing more was
    // queued, and whatever was is dropped with the account.
    if (run.writer.ended()) {
        run.result.accountEnded = true;
        co_return run.result;
    }
    m_sync.requestDrain();
    co_await m_sync.drainSettled();
    // Signed out while what it queued was being sent: the sign-out dropped whatever was still owed.
    if (run.writer.ended())
        run.result.accountEnded = true;
    co_return run.result;
}

QCoro::Task<> LibraryImport::importFile(Run& run, qint64 alreadyQueued) {
    const FileKind kind = kindOf(run.path());
    if (kind == FileKind::exportFile || kind == FileKind::unknown) {
        if (co_await importExport(run, alreadyQueued, kind == FileKind::unknown))
            co_return;
    }
    co_await importText(run, alreadyQueued);
}

QCoro::Task<bool> LibraryImport::importExport(Run& run, qint64 alreadyQueued, bool textIfNotExport) {
    const QString path = run.path();
    QString error;
    QString detail;
    std::unique_ptr<QFile> file = ImportFile::open(path, ImportFile::exportLimit, &error, &detail);
    if (!file) {
        run.failed(error, 1, detail);
        co_return true;
    }
    const QFileInfo info(path);
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();

    // First the whole file is checked (and its prompts counted), so a file that does not decode
    // queues nothing, as it always did.
    auto checker = std::make_shared<ExportFileReader>(std::move(file));
    const QString reading = QStringLiteral("Reading “%1”…").arg(run.fileName());
    while (!checker->atEnd() && checker->error().isEmpty()) {
        QFuture<bool> checked = onWorkerThread([checker] {
            checker->read(ExportFileReader::Mode::check, checkPrompts, checkBytes);
            return true;
        });
        co_await checked;
        run.progress(reading, kilobytes(checker->bytesRead()), kilobytes(checker->fileSize()));
        QCoro::Task<> turn = turnEventLoop();
        co_await turn;
        if (run.cancelled())
            co_return true;
    }
    if (!checker->error().isEmpty()) {
        if (textIfNotExport)
            co_return false;
        run.failed(checker->problem(), 1, checker->error());
        co_return true;
    }
    const qint64 total = checker->promptsRead();
    checker.reset();
    if (alreadyQueued > 0 &&
        (run.record.size != size || run.record.modifiedMs != modified || run.record.total != total)) {
        run.failed(
            QStringLiteral("the file changed since the import stopped, so the rest of it was not imported"));
        co_return true;
    }
    run.record.total = total;
    run.record.size = size;
    run.record.modifiedMs = modified;
    if (alreadyQueued >= total)
        co_return true;

    file = ImportFile::open(path, ImportFile::exportLimit, &error, &detail);
    if (!file) {
        run.failed(error, int(total - alreadyQueued), detail);
        co_return true;
    }
    auto reader = std::make_shared<ExportFileReader>(std::move(file));
    while (reader->promptsRead() < alreadyQueued && reader->error().isEmpty()) {
        const int skip = int(std::min<qint64>(alreadyQueued - reader->promptsRead(), checkPrompts));
        QFuture<bool> skipped = onWorkerThread([reader, skip] {
            reader->read(ExportFileReader::Mode::skip, skip, checkBytes);
            return true;
        });
        co_await skipped;
        QCoro::Task<> turn = turnEventLoop();
        co_await turn;
    }
    const QString importing = QStringLiteral("Importing %1 of %2 prompts from “%3”…");
    while (!reader->atEnd() && reader->error().isEmpty() && !run.cancelled()) {
        QFuture<QList<QJsonObject>> slice = onWorkerThread(
            [reader] { return reader->read(ExportFileReader::Mode::payloads, slicePrompts, sliceBytes); });
        // The store folds its log back into the file after a large commit; the next slice is
        // committed once that fold is over, so it can start the log over instead of letting it
        // grow for as long as the import runs (and no commit has to wait for it).
        QFuture<void> folded = m_store.logFolded();
        co_await folded;
        const QList<QJsonObject> payloads = co_await slice;
        if (!reader->error().isEmpty())
            break;
        if (!payloads.isEmpty() && !queueSlice(run, payloads)) {
            if (!run.writer.ended())
                run.failed(m_writes.lastError(), int(total - run.record.done));
            co_return true;
        }
        run.progress(importing.arg(run.record.done).arg(total).arg(run.fileName()), int(run.record.done),
                     int(total));
        QCoro::Task<> turn = turnEventLoop();
        co_await turn;
    }
    // Only a file that changed between the two readings fails here.
    if (!reader->error().isEmpty())
        run.failed(reader->problem(), int(total - run.record.done), reader->error());
    co_return true;
}

QCoro::Task<> LibraryImport::importText(Run& run, qint64 alreadyQueued) {
    const QString path = run.path();
    QString error;
    QString detail;
    std::shared_ptr<QFile> file = ImportFile::open(path, ImportFile::textLimit, &error, &detail);
    if (!file) {
        run.failed(error, 1, detail);
        co_return;
    }
    const OutputType type = kindOf(path) == FileKind::markdown ? OutputType::markdown : OutputType::text;
    QFuture<TextRead> reading = onWorkerThread([file, path, type] {
        TextRead outcome;
        const QByteArray bytes = file->readAll();
        if (file->error() != QFileDevice::NoError)
            outcome.error = file->errorString();
        else
            outcome.payload = textPayload(bytes, path, type);
        return outcome;
    });
    const TextRead read = co_await reading;
    if (!read.error.isEmpty()) {
        run.failed(
            QStringLiteral("this file could not be read from the disk. Check that it is still there and "
                           "that you may open it, then import it again"),
            1, read.error);
        co_return;
    }
    if (!read.payload) {
        run.failed(QStringLiteral("its text could not be read (save it as UTF-8 text and try again)"));
        co_return;
    }
    run.record.total = 1;
    // Queued already before the program stopped.
    if (alreadyQueued >= 1)
        co_return;
    if (!queueSlice(run, {*read.payload}) && !run.writer.ended())
        run.failed(m_writes.lastError());
    const int fileCount = int(run.record.files.size());
    run.progress(QStringLiteral("Importing %1 of %2 files…").arg(run.record.file + 1).arg(fileCount),
                 run.record.file + 1, fileCount);
}

bool LibraryImport::queueSlice(Run& run, const QList<QJsonObject>& payloads) {
    UnfinishedImport next = run.record;
    next.done += payloads.size();
    // The batch also asks for a drain, so the service gets the first prompts while the rest is queued.
    const bool stored = run.writer.batch([&] {
        for (const QJsonObject& payload : payloads)
            m_writes.queuePromptCreate(payload);
        next.savePosition(m_store);
    });
    if (stored) {
        run.record = std::move(next);
        run.result.imported += int(payloads.size());
    }
    return stored;
}

void LibraryImport::forgetRecord() {
    try {
        UnfinishedImport::clear(m_store);
    } catch (const StoreError& error) {
        qWarning("Import: its progress could not be cleared: %s", qPrintable(error.message()));
    }
}

std::optional<QJsonObject> LibraryImport::textPayload(const QByteArray& bytes, const QString& path,
                                                      OutputType type) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    QString title = QFileInfo(path).completeBaseName();
    if (title.isEmpty())
        title = QStringLiteral("Imported prompt");
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("prompt"), text},
                       {QStringLiteral("outputType"), OutputTypes::rawValue(type)},
                       {QStringLiteral("tags"), QJsonArray()},
                       {QStringLiteral("isDraft"), false}};
}

} // namespace cadrel::core
