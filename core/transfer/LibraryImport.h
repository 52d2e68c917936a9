#pragma once

#include "core/models/OutputType.h"
#include "core/transfer/ImportResult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class LocalWrites;
class SyncEngine;

// Imports prompts from library export files (json, cadrel; any other extension is tried as one
// and otherwise read as text), markdown (md, markdown) and plain-text (txt) files. Nothing is
// cached and nothing is sent here: every prompt becomes a promptCreate operation in the outbox
// through LocalWrites, and every import ends with a drain. Only operations actually stored count as
// imported. Owned by the composition root, so an import runs to its end when its window closes.
class LibraryImport : public QObject {
    Q_OBJECT

public:
    LibraryImport(LocalWrites& writes, SyncEngine& sync, QObject* parent = nullptr);

    // Imports the files in order, handing the event loop back between files, then drains the
    // outbox and waits for the drain to settle (also for an empty list).
    QCoro::Task<ImportResult> importFiles(QStringList paths);

    // One file, synchronously; its failures are added to result.
    void importFile(const QString& path, ImportResult& result);

    // The create body of a markdown or text file; none when the bytes are not UTF-8 text.
    static std::optional<QJsonObject> textPayload(const QByteArray& bytes, const QString& path,
                                                  OutputType type);
    // The create bodies of an export file's prompts; none (and the reason) when it does not decode.
    static std::optional<QList<QJsonObject>> exportPayloads(const QByteArray& bytes, QString* error);

signals:
    // After each file: how many of the total are done.
    void progress(int done, int total);

private:
    void queue(const QString& fileName, const QList<QJsonObject>& payloads, ImportResult& result);

    LocalWrites& m_writes;
    SyncEngine& m_sync;
};

} // namespace cadrel::core
