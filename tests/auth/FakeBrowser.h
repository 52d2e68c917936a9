#pragma once

#include "app/auth/WebAuthCallbackInbox.h"
#include "app/auth/WebSignInService.h"
#include "app/platform/LocalSingleInstance.h"

#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace cadrel::test {

// The user's browser during a web sign-in, and the road back into the application: a callback
// link is handed over the way the URL-scheme handler does it, by a second start of the program
// forwarding its command line to the running instance over the single-instance socket.
class FakeBrowser {
public:
    enum class Behaviour {
        followProvider, // load the sign-in page and follow its redirect back to the application
        stay,           // show the page and wait: the test sends the answer itself
        refuse,         // the desktop could not open a browser
    };

    explicit FakeBrowser(app::WebAuthCallbackInbox& inbox);

    app::WebSignInService::BrowserOpener opener();
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // Rewrites the redirect target before it is sent back (a tampered or broken answer).
    void setRewrite(std::function<QUrl(const QUrl&)> rewrite) { m_rewrite = std::move(rewrite); }

    const QList<QUrl>& opened() const { return m_opened; }
    // Starts the program once more with `link` as its argument; true when the running one took it.
    bool openInApplication(const QUrl& link);

private:
    QUrl followRedirect(const QUrl& page);

    QTemporaryDir m_dir;
    app::LocalSingleInstance m_running;
    Behaviour m_behaviour = Behaviour::followProvider;
    std::function<QUrl(const QUrl&)> m_rewrite;
    QList<QUrl> m_opened;
};

} // namespace cadrel::test
