#pragma once

#include "app/auth/ServiceAuthScreenActions.h"
#include "app/auth/WebAuthCallbackInbox.h"
#include "core/api/AuthService.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/WaitUntil.h"

#include <QJsonObject>
#include <QTest>

#include <memory>

namespace cadrel::test {

// A fake service, a client with an in-memory token store, the sign-in session over it and the
// inbox the browser's answers arrive in.
struct AuthFixture {
    AuthFixture() { auth.bootstrap(); }

    // The requests the service received at that path, in order.
    QList<FakeRequest> requestsTo(const QByteArray& path) const {
        QList<FakeRequest> matching;
        for (const FakeRequest& request : service.requests()) {
            if (request.path == path)
                matching.append(request);
        }
        return matching;
    }

    std::shared_ptr<app::ServiceAuthScreenActions> actions(app::WebSignInService::BrowserOpener open = {}) {
        return std::make_shared<app::ServiceAuthScreenActions>(&auth,
                                                               app::WebSignInService::Browser{&inbox, open});
    }

    FakeService service;
    ClientFixture client{service.baseUrl()};
    core::AuthService auth{client.client.get()};
    app::WebAuthCallbackInbox inbox;
};

} // namespace cadrel::test
