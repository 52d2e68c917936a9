#include "app/common/LinkOpener.h"

#include "app/common/UnopenedLink.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace cadrel::app {

namespace {

// Where Qt itself hands links to the desktop portal rather than to xdg-open.
bool sandboxed() {
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}

} // namespace

QProcess* LinkOpener::open(const QUrl& url, const QObject* context, std::function<void()> failed) {
    const QString opener =
        sandboxed() ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url) && failed)
            failed();
        return nullptr;
    }
    // Without a desktop environment xdg-open runs the browser in the foreground and lasts as long
    // as it does. So the process has no parent: quitting the application leaves it (and the
    // browser) running, as QDesktopServices' detached start did; it is deleted once it ends.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, context,
                     [failed](int exitCode, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || exitCode != 0) && failed)
                             failed();
                     });
    QObject::connect(process, &QProcess::errorOccurred, context, [failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && failed)
            failed();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
    return process;
}

void LinkOpener::openOrTell(const QUrl& url, QWidget* from) {
    open(url, from, [url, from] { UnopenedLink::show(url, from->window()); });
}

} // namespace cadrel::app
