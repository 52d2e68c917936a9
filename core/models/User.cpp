/*
 * Converts the account record to and from JSON and derives the texts that stand for the user on
 * screen. initials() builds on displayName(), so both follow the same choice between name and
 * username.
 */
#include "core/models/User.h"

#include "core/models/JsonCoding.h"
#include "core/models/TextRules.h"

namespace cadrel::core {

using namespace JsonCoding;

User::User(qint64 id, QString username, std::optional<QString> name, std::optional<QString> email,
           std::optional<bool> emailVerified, std::optional<QString> authProvider,
           std::optional<qint64> tokenVersion)
    : id(id), username(std::move(username)), name(std::move(name)), email(std::move(email)),
      emailVerified(emailVerified), authProvider(std::move(authProvider)), tokenVersion(tokenVersion) {}

std::optional<User> User::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("user")))
        return std::nullopt;
    User u;
    // Only id and username are required; the first field that fails ends the decode and no partly
    // filled user is returned.
    if (!requiredInteger(o, "id", u.id, error) || !requiredString(o, "username", u.username, error) ||
        !optionalString(o, "name", u.name, error) || !optionalString(o, "email", u.email, error) ||
        !optionalBool(o, "emailVerified", u.emailVerified, error) ||
        !optionalString(o, "authProvider", u.authProvider, error) ||
        !optionalInteger(o, "tokenVersion", u.tokenVersion, error))
        return std::nullopt;
    return u;
}

QJsonObject User::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    o.insert("username", username);
    putOptional(o, "name", name);
    putOptional(o, "email", email);
    putOptional(o, "emailVerified", emailVerified);
    putOptional(o, "authProvider", authProvider);
    putOptional(o, "tokenVersion", tokenVersion);
    return o;
}

QString User::displayName() const {
    return name.value_or(username);
}

QString User::initials() const {
    const QString display = displayName();
    // Only the plain space separates words, and runs of spaces produce no empty words. "jane doe"
    // gives "JD", and the single word "jane" gives "JA". A name that is present but empty gives
    // empty initials, with no return to the username.
    const QStringList words = display.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString picked = words.size() >= 2 ? TextRules::leadingCharacters(words.at(0), 1) +
                                                   TextRules::leadingCharacters(words.at(1), 1)
                                             : TextRules::leadingCharacters(display, 2);
    // Upper-casing comes after picking and can lengthen the text, since "ß" becomes "SS".
    return picked.toUpper();
}

} // namespace cadrel::core
