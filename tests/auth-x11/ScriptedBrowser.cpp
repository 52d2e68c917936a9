#include "tests/auth-x11/ScriptedBrowser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

namespace cadrel::test {

QString cadrelProgram() {
    return QCoreApplication::applicationDirPath() + "/../app/CadrelMac";
}

ScriptedBrowser::ScriptedBrowser() {
    QDesktopServices::setUrlHandler("http", this, "open");
    // The stand-in opener only notes the address: it is taken from there.
    m_noted.setInterval(10);
    connect(&m_noted, &QTimer::timeout, this, &ScriptedBrowser::takeNoted);
    m_noted.start();
}

void ScriptedBrowser::takeNoted() {
    const QStringList noted = m_desktop.opened();
    while (m_taken < noted.size())
        open(QUrl(noted.at(m_taken++)));
}

ScriptedBrowser::~ScriptedBrowser() {
    QDesktopServices::unsetUrlHandler("http");
}

void ScriptedBrowser::open(const QUrl& url) {
    opened.append(url);
    // The browser works on its own time, after the application's request has returned.
    QTimer::singleShot(0, this, [this, url] { visit(url); });
}

void ScriptedBrowser::launch(const QUrl& link) {
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    start.start(cadrelProgram(), {link.toString(QUrl::FullyEncoded)});
    ++launches;
    if (!start.waitForStarted(10'000))
        return;
    // This process is the running instance: its event loop keeps turning while the start waits.
    QSignalSpy finished(&start, &QProcess::finished);
    finished.wait(30'000);
    lastExitCode = start.exitCode();
}

void ScriptedBrowser::visit(const QUrl& page) {
    QNetworkAccessManager network;
    QNetworkRequest request(page);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(10'000);
    QUrl target(QString::fromUtf8(reply->rawHeader("Location")));
    delete reply;
    if (rewrite)
        target = rewrite(target);
    launch(target);
}

} // namespace cadrel::test
