/*
 * Feeds links to the handler and checks the two things a reset link causes: a pending token and a
 * request to activate. Each accepted link asks for activation, while the change signal follows the
 * token's value.
 */
#include "app/shell/DeepLinkHandler.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using cadrel::app::DeepLinkHandler;

TEST(DeepLinkHandler, ResetLinksSetTheTokenAndActivate) {
    struct Case {
        const char* link;
        // An empty string is a token like any other; nullopt means the link was ignored, with no
        // activation either.
        std::optional<QString> token;
    };
    // Scheme and host must match exactly, including case. In "cadrel:reset" the word is a path,
    // not a host, and after "#" everything belongs to the fragment, so neither carries a token.
    const QList<Case> cases{
        {"cadrel://reset?token=abc", QString("abc")},
        {"cadrel://reset?token=", QString("")},
        {"cadrel://reset?other=1&token=first&token=second", QString("first")},
        {"cadrel://reset/path?token=a%20b", QString("a b")},
        {"cadrel://reset", std::nullopt},
        {"cadrel://reset?other=1", std::nullopt},
        {"cadrel://reset?token", std::nullopt},
        {"CADREL://reset?token=abc", std::nullopt},
        {"cadrel://Reset?token=x", std::nullopt},
        {"cadrel://RESET?token=x", std::nullopt},
        {"cadrel://reset.example?token=x", std::nullopt},
        {"cadrel://user@reset?token=x", std::nullopt},
        {"cadrel://reset#frag?token=x", std::nullopt},
        {"cadrel://login?token=abc", std::nullopt},
        {"cadrel:reset?token=abc", std::nullopt},
        {"https://reset?token=abc", std::nullopt},
    };
    for (const Case& c : cases) {
        // A new handler per link, so a token from an earlier row cannot pass for this one's.
        DeepLinkHandler handler;
        QSignalSpy activations(&handler, &DeepLinkHandler::activationRequested);
        handler.handle(c.link);
        EXPECT_EQ(handler.pendingPasswordResetToken(), c.token) << c.link;
        EXPECT_EQ(activations.count(), c.token ? 1 : 0) << c.link;
    }
}

TEST(DeepLinkHandler, SameLinkTwiceActivatesTwiceWithoutASecondChange) {
    DeepLinkHandler handler;
    QSignalSpy changes(&handler, &DeepLinkHandler::pendingPasswordResetTokenChanged);
    QSignalSpy activations(&handler, &DeepLinkHandler::activationRequested);
    handler.handle("cadrel://reset?token=t");
    handler.handle("cadrel://reset?token=t");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(activations.count(), 2);
}
