#include "core/transfer/LibraryImport.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>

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

bool fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

// The four members of an export file, each of its JSON type; exportVersion any integer.
bool hasExportShape(const QJsonObject& file, QString* error) {
    const QJsonValue version = file.value(QStringLiteral("exportVersion"));
    if (!version.isDouble() || std::trunc(version.toDouble()) != version.toDouble())
        return fail(error, QStringLiteral("\"exportVersion\" is missing or not an integer"));
    if (!file.value(QStringLiteral("exportedAt")).isString())
        return fail(error, QStringLiteral("\"exportedAt\" is missing or not a string"));
    if (!file.value(QStringLiteral("prompts")).isArray())
        return fail(error, QStringLiteral("\"prompts\" is missing or not a list"));
    if (!file.value(QStringLiteral("collections")).isArray())
        return fail(error, QStringLiteral("\"collections\" is missing or not a list"));
    return true;
}

} // namespace

LibraryImport::LibraryImport(LocalWrites& writes, SyncEngine& sync, QObject* parent)
    : QObject(parent), m_writes(writes), m_sync(sync) {}

QCoro::Task<ImportResult> LibraryImport::importFiles(QStringList paths) {
    using namespace std::chrono_literals;
    ImportResult result;
    const int total = int(paths.size());
    for (int i = 0; i < total; ++i) {
        importFile(paths.at(i), result);
        emit progress(i + 1, total);
        // Lets the window repaint and answer input between files of a long import.
        co_await QCoro::sleepFor(0ms);
    }
    m_sync.requestDrain();
    co_await m_sync.drainSettled();
    co_return result;
}

void LibraryImport::importFile(const QString& path, ImportResult& result) {
    const QString fileName = QFileInfo(path).fileName();
    const auto failed = [&](const QString& reason) {
        ++result.failed;
        result.errors.append(fileName + QStringLiteral(": ") + reason);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failed(file.errorString());
        return;
    }

    const FileKind kind = kindOf(path);
    if (kind == FileKind::exportFile || kind == FileKind::unknown) {
        QString error;
        if (const auto payloads = exportPayloads(bytes, &error)) {
            queue(fileName, *payloads, result);
            return;
        }
        if (kind == FileKind::exportFile) {
            failed(error);
            return;
        }
    }
    const OutputType type = kind == FileKind::markdown ? OutputType::markdown : OutputType::text;
    if (const auto payload = textPayload(bytes, path, type))
        queue(fileName, {*payload}, result);
    else
        failed(QStringLiteral("not UTF-8 text"));
}

void LibraryImport::queue(const QString& fileName, const QList<QJsonObject>& payloads, ImportResult& result) {
    for (const QJsonObject& payload : payloads) {
        if (m_writes.queuePromptCreate(payload)) {
            ++result.imported;
        } else {
            ++result.failed;
            result.errors.append(fileName + QStringLiteral(": ") + m_writes.lastError());
        }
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

std::optional<QList<QJsonObject>> LibraryImport::exportPayloads(const QByteArray& bytes, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("not a library export (%1)").arg(parseError.errorString()));
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("not a library export"));
        return std::nullopt;
    }
    const QJsonObject file = document.object();
    if (!hasExportShape(file, error))
        return std::nullopt;
    for (const QJsonValue& collection : file.value(QStringLiteral("collections")).toArray()) {
        QString reason;
        if (!PromptCollection::fromJson(collection, &reason)) {
            fail(error, QStringLiteral("a collection does not decode (%1)").arg(reason));
            return std::nullopt;
        }
    }
    QList<QJsonObject> payloads;
    for (const QJsonValue& entry : file.value(QStringLiteral("prompts")).toArray()) {
        QString reason;
        const std::optional<Prompt> prompt = Prompt::fromJson(entry, &reason);
        if (!prompt) {
            fail(error, QStringLiteral("a prompt does not decode (%1)").arg(reason));
            return std::nullopt;
        }
        payloads.append(prompt->fullPayload());
    }
    return payloads;
}

} // namespace cadrel::core
