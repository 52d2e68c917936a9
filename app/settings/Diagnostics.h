#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace cadrel::core {
class SyncCoordinator;
}

namespace cadrel::app {

// The diagnostics file: versions, sync state and the platform. Never a token, a key or a header.
class Diagnostics {
public:
    // The seven members: build, conflicts, lastError, lastSync, pendingWrites, platform, version.
    static QJsonObject collect(core::SyncCoordinator& sync);
    // Indented JSON, keys in alphabetical order.
    static QByteArray serialize(const QJsonObject& object);
    // Writes atomically; the error text, empty on success. Empty data is refused.
    static QString write(const QString& filePath, const QByteArray& data);
    // The verbose log goes beside the diagnostics file, under its name with ".log"
    // (cadrel-diagnostics.log); the file itself keeps its seven members.
    static QString logPathBeside(const QString& diagnosticsPath);
    // Copies the log there, replacing an older copy; the error text, empty on success or when
    // there is no log.
    static QString copyLog(const QString& logPath, const QString& diagnosticsPath);

    // "2026-12-13 00:25:06 +0000"; "never" for an invalid time.
    static QString lastSyncText(const QDateTime& at);
    // An error text with bearer tokens and OpenRouter keys blanked out.
    static QString redacted(const QString& text);
    // A program information value; "?" when missing or empty.
    static QString bundleValue(const char* key);
    // The operating system as the process information reports it.
    static QString platformText();
};

} // namespace cadrel::app
