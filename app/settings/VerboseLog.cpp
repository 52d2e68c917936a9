/*
 * Appends the process's Qt messages to a file while verbose logging is on, then hands each one to
 * the handler that was installed before. One process-wide state holds the file, that earlier
 * handler and the mutex that orders writers against switching. Switching takes the old setup down
 * before building the new one, and the debug categories go on last, once file and handler are in
 * place.
 */
#include "app/settings/VerboseLog.h"

#include "app/settings/Diagnostics.h"
#include "core/api/NetworkLog.h"
#include "core/store/StoreLog.h"
#include "core/sync/SyncLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace cadrel::app {

namespace {

struct LogState {
    QMutex mutex;
    QFile file;
    bool enabled = false;
    QtMessageHandler previous = nullptr;
};

LogState& state() {
    static LogState instance;
    return instance;
}

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogState& log = state();
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&log.mutex);
        previous = log.previous;
        if (log.file.isOpen()) {
            const QString line = QStringLiteral("%1 %2 %3: %4\n")
                                     .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                          QLatin1String(levelName(type)),
                                          QLatin1String(context.category ? context.category : "default"),
                                          Diagnostics::redacted(message));
            log.file.write(line.toUtf8());
            // Flushed on each line, so the text of a fatal message has left the process before Qt
            // aborts it.
            log.file.flush();
        }
    }
    // Called with the lock released, so slow output there does not hold up other threads' writes
    // to the file.
    if (previous)
        previous(type, context, message);
}

void enableCategories(bool on) {
    // The categories are handed out const; switching a level is what QLoggingCategory is for.
    for (const QLoggingCategory* category : {&core::lcSync(), &core::lcNetwork(), &core::lcStore()})
        const_cast<QLoggingCategory*>(category)->setEnabled(QtDebugMsg, on);
}

} // namespace

QString VerboseLog::defaultPath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("cadrel/cadrel.log"));
}

void VerboseLog::setEnabled(bool on, const QString& path) {
    LogState& log = state();
    if (on == log.enabled && (!on || path == log.file.fileName()))
        return;
    enableCategories(false);
    {
        QMutexLocker lock(&log.mutex);
        // Must come before the install below: on a change of path, writeMessage would otherwise be
        // saved as its own predecessor and call itself without end.
        if (log.enabled)
            qInstallMessageHandler(log.previous);
        log.file.close();
        log.enabled = false;
        if (!on)
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The limit is 5 * 1024 * 1024 = 5242880 bytes: a file of exactly that size is continued,
        // one byte more moves it. The old ".1" is removed first because QFile::rename does not
        // overwrite.
        if (QFileInfo(path).size() > rotateBytes) {
            QFile::remove(path + QStringLiteral(".1"));
            QFile::rename(path, path + QStringLiteral(".1"));
        }
        log.file.setFileName(path);
        // Owner-only: the log names the user's prompts and collections by id and their store's path.
        if (!log.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        log.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        log.enabled = true;
        // The mutex is still held, so a message from another thread that arrives between the
        // install and the assignment waits, then finds the predecessor set.
        log.previous = qInstallMessageHandler(writeMessage);
    }
    enableCategories(true);
}

bool VerboseLog::isEnabled() {
    return state().enabled;
}

QString VerboseLog::path() {
    LogState& log = state();
    QMutexLocker lock(&log.mutex);
    return log.file.fileName();
}

} // namespace cadrel::app
