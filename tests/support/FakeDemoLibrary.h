#pragma once

#include <QString>

namespace cadrel::test {

class FakeService;

// A verified demo account with a realistic library: nested collections, prompts with tags,
// variables, flags and sample outputs of every type, a stitch and some templates. Shared by the
// standalone demo service and by tests that want a populated account.
class FakeDemoLibrary {
public:
    struct Account {
        qint64 userId = 0;
        QString email;
        QString password;
    };

    static inline const QString email = "demo@cadrel.local";
    static inline const QString password = "demo-password";

    static Account seed(FakeService& service);
    // The system templates every account sees.
    static void seedTemplates(FakeService& service);
};

} // namespace cadrel::test
