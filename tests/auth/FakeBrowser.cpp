/*
 * Plays the browser's part in a web sign-in without opening one. The opener records each accepted
 * address and, when following the provider, later fetches the page, reads its redirect and hands
 * that link to the application through a second single-instance start. The running instance feeds
 * the inbox given to the constructor, so the link takes the whole forwarding path.
 */
#include "tests/auth/FakeBrowser.h"

#include "tests/support/FakeSelectionReader.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace cadrel::test {

// The name lies in a temporary directory of this object, so parallel tests and a real running
// program do not meet. The instance is started here because later starts must find it and become
// secondary.
FakeBrowser::FakeBrowser(app::WebAuthCallbackInbox& inbox) : m_running(m_dir.filePath("instance")) {
    m_running.start();
    inbox.receiveFrom(&m_running);
}

app::WebSignInService::BrowserOpener FakeBrowser::opener() {
    // The opener keeps a bare pointer to this object, which must therefore outlive every sign-in
    // that may still call it.
    return [this](const QUrl& url) {
        if (m_behaviour == Behaviour::refuse)
            return false;
        m_opened.append(url);
        if (m_behaviour == Behaviour::followProvider) {
            // The browser works on its own time, after the opener has returned.
            QTimer::singleShot(0, [this, url] {
                QUrl answer = followRedirect(url);
                if (m_rewrite)
                    answer = m_rewrite(answer);
                openInApplication(answer);
            });
        }
        return true;
    };
}

QUrl FakeBrowser::followRedirect(const QUrl& page) {
    QNetworkAccessManager network;
    QNetworkRequest request(page);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // Runs the event loop until the reply is finished, so other events are handled meanwhile.
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
}

bool FakeBrowser::openInApplication(const QUrl& link) {
    app::LocalSingleInstance launched(m_running.serverName());
    // Any role but secondary means that no running instance was found to take the link.
    if (launched.start() != app::SingleInstance::Role::secondary)
        return false;
    const test::FakeSelectionReader noSelection;
    const auto request =
        app::InstanceRequest::fromCommandLine({"CadrelMac", link.toString(QUrl::FullyEncoded)}, noSelection);
    return bool(QCoro::waitFor(launched.forward(request)));
}

} // namespace cadrel::test
