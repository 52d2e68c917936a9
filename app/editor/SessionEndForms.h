#pragma once

#include "app/editor/UnsavedEdit.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace cadrel::core {
class AuthService;
}

namespace cadrel::app {

class UnsavedEditsNotice;

// At the end of a session every prompt form goes with the account it belongs to: the library
// window's with the library, a prompt window's with that window, and a sheet over any other window
// here. A sign-out the user chose has already asked about the forms' typed text; a session the
// service ended could not, so text that no save kept (a form's, or another view's its sources
// give) is listed in an UnsavedEditsNotice to copy instead of being dropped without a word. The
// notice goes as soon as another account signs in.
class SessionEndForms : public QObject {
    Q_OBJECT

public:
    explicit SessionEndForms(core::AuthService& auth, QObject* parent = nullptr);
    ~SessionEndForms() override;

    // Null when nothing is waiting to be copied.
    UnsavedEditsNotice* notice() const;

    // What views other than the prompt forms hold that no save kept, asked at each end (the views
    // are still there then).
    using TextSource = std::function<QList<UnsavedEdit>()>;
    void addTextSource(TextSource source) { m_sources.append(std::move(source)); }

private:
    void sessionEnding(bool chosen);
    void sessionChanged();

    core::AuthService& m_auth;
    // The service's id of the account the notice's text belongs to (none: not known).
    std::optional<qint64> m_endedUser;
    QPointer<UnsavedEditsNotice> m_notice;
    QList<TextSource> m_sources;
};

} // namespace cadrel::app
