#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace cadrel::core {

// What the OpenRouter client reports when OpenRouter refuses or mangles a request, or when no key
// is set up. what() is the whole user-facing message.
class OpenRouterError : public std::exception {
public:
    enum class Kind { apiError, missingKey };

    static OpenRouterError apiError(const QString& message);
    static OpenRouterError missingKey();

    Kind kind() const { return m_kind; }
    QString errorDescription() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    OpenRouterError(Kind kind, QString message);

    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};

} // namespace cadrel::core
