/*
 * Turns start at login on or off by writing or deleting one desktop file. The file itself is the
 * state: nothing is cached, so exists() and setEnabled() look at the disk on each call.
 */
#include "app/settings/AutostartEntry.h"

#include "core/models/AtomicFileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace cadrel::app {

QString AutostartEntry::filePath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/cadrel.desktop");
}

bool AutostartEntry::exists() const {
    return QFileInfo::exists(filePath());
}

QByteArray AutostartEntry::desktopEntry(const QString& executable) {
    // The Exec value is quoted as the desktop entry format wants, so a path with spaces works.
    QString quoted = executable;
    // Backslashes go first. In the other order, the backslash added before a quote would itself be
    // doubled: a"b must become a\"b, not a\\"b.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Cadrel\n"
                          "Comment=Your prompt library\n"
                          "Exec=\"%1\"\n"
                          "Icon=cadrel\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoted)
        .toUtf8();
}

QString AutostartEntry::setEnabled(bool enabled) const {
    const QString path = filePath();
    if (!enabled) {
        QFile file(path);
        // An entry that is already absent counts as success, so turning the setting off twice
        // gives no error.
        if (!file.exists() || file.remove())
            return {};
        return QStringLiteral("Couldn't remove the login item %1: %2").arg(path, file.errorString());
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Couldn't create the folder %1.").arg(QFileInfo(path).absolutePath());
    // The entry names the executable running now; if the program is moved, the entry keeps the old
    // path until it is enabled again.
    const QByteArray entry = desktopEntry(QCoreApplication::applicationFilePath());
    // The reason only tells success from failure here; the words shown come from failureWords,
    // which takes the path and the size.
    if (const QString reason = core::AtomicFileWrite::write(path, entry); !reason.isEmpty())
        return QStringLiteral("Couldn't create the login item %1: %2.")
            .arg(path, core::AtomicFileWrite::failureWords(path, entry.size()));
    return {};
}

} // namespace cadrel::app
