/*
 * Turns a user into the name and avatar initials of the account footer.
 */
#include "app/sidebar/SidebarAccount.h"

#include "core/models/TextRules.h"

#include <QStringList>

namespace cadrel::app::SidebarAccount {

QString displayName(const core::User& user) {
    return user.name.value_or(user.username);
}

QString initials(const core::User& user) {
    const QStringList words = displayName(user).split(u' ', Qt::SkipEmptyParts);
    QString result;
    // "mary ann lee" gives "MA": the loop stops after two words.
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        result += core::TextRules::leadingCharacters(words.at(i), 1).toUpper();
    // A display name of spaces alone leaves no words, so the user name takes over.
    if (!result.isEmpty())
        return result;
    if (user.username.isEmpty())
        return QStringLiteral("?");
    return core::TextRules::leadingCharacters(user.username, 1).toUpper();
}

} // namespace cadrel::app::SidebarAccount
