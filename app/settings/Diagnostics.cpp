/*
 * Gathers the program's version, sync state and platform into a JSON object and saves it, with a
 * copy of the log beside it. The steps are separate: collect() builds the object, serialize()
 * turns it into bytes, write() stores them, and copyLog() derives its target from the same
 * diagnostics path. Failures to save come back as text for the user, and an empty string means
 * success.
 */
#include "app/settings/Diagnostics.h"

#include "core/api/BundleInfo.h"
#include "core/models/AtomicFileWrite.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>

namespace cadrel::app {

QString Diagnostics::bundleValue(const char* key) {
    const std::optional<QString> value = core::BundleInfo::value(key);
    return value && !value->isEmpty() ? *value : QStringLiteral("?");
}

QJsonObject Diagnostics::collect(core::SyncCoordinator& sync) {
    qint64 pending = 0;
    try {
        pending = sync.store()->pendingWriteOps().size();
    } catch (const std::exception&) {
        // A store that cannot be read is reported as 0 pending writes, so the rest of the
        // diagnostics can still be collected.
        pending = 0;
    }
    const QString lastError = sync.lastError();
    return QJsonObject{
        {"version", bundleValue(core::BundleInfo::shortVersionKey)},
        {"build", bundleValue(core::BundleInfo::buildVersionKey)},
        {"lastSync", lastSyncText(sync.lastPullAt())},
        {"lastError", lastError.isEmpty() ? QStringLiteral("none") : redacted(lastError)},
        {"pendingWrites", pending},
        {"conflicts", qint64(sync.conflicts().size())},
        {"platform", platformText()},
    };
}

QByteArray Diagnostics::serialize(const QJsonObject& object) {
    // QJsonObject keeps its keys sorted, so the file lists them alphabetically.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString Diagnostics::write(const QString& filePath, const QByteArray& data) {
    if (data.isEmpty())
        return QStringLiteral("The diagnostics could not be put together.");
    if (const QString reason = core::AtomicFileWrite::write(filePath, data); !reason.isEmpty())
        return QStringLiteral("Couldn't save the diagnostics to %1: %2.")
            .arg(filePath, core::AtomicFileWrite::failureWords(filePath, data.size()));
    return {};
}

QString Diagnostics::logPathBeside(const QString& diagnosticsPath) {
    const QFileInfo info(diagnosticsPath);
    // Only the last suffix is replaced: "a.b.json" gives "a.b.log" in the same folder.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".log"));
}

QString Diagnostics::copyLog(const QString& logPath, const QString& diagnosticsPath) {
    QFile log(logPath);
    // Having no log is not an error, so this returns the same empty text as a successful copy.
    if (logPath.isEmpty() || !log.exists())
        return {};
    const QString target = logPathBeside(diagnosticsPath);
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("Couldn't read the log %1: %2").arg(logPath, log.errorString());
    // The whole log is read into memory before the target is written, so a failed open leaves an
    // older copy untouched.
    const QByteArray bytes = log.readAll();
    if (const QString reason = core::AtomicFileWrite::write(target, bytes); !reason.isEmpty())
        return QStringLiteral("Couldn't save the log to %1: %2.")
            .arg(target, core::AtomicFileWrite::failureWords(target, bytes.size()));
    return {};
}

QString Diagnostics::lastSyncText(const QDateTime& at) {
    if (!at.isValid())
        return QStringLiteral("never");
    // The fixed "+0000" is right only because the time is converted to UTC first: 02:25:06 at two
    // hours ahead of UTC is written as 00:25:06 +0000.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString Diagnostics::redacted(const QString& text) {
    // The captured prefix is kept and everything after it, up to a space, quote, comma or
    // semicolon, is replaced: "Bearer abc, retry" becomes "Bearer [redacted], retry". The prefix
    // is matched in any letter case.
    static const QRegularExpression secrets(QStringLiteral("(Bearer\\s+|sk-or-)[^\\s\"',;]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    return result.replace(secrets, QStringLiteral("\\1[redacted]"));
}

QString Diagnostics::platformText() {
    return QStringLiteral("%1 (%2 %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
}

} // namespace cadrel::app
