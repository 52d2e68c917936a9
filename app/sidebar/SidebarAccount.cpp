#include "app/sidebar/SidebarAccount.h"

#include "app/sidebar/SidebarText.h"

#include <QStringList>

namespace cadrel::app::SidebarAccount {

QString displayName(const core::User& user) {
    return user.name.value_or(user.username);
}

QString initials(const core::User& user) {
    const QStringList words = displayName(user).split(u' ', Qt::SkipEmptyParts);
    QString result;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        result += SidebarText::firstGrapheme(words.at(i)).toUpper();
    if (!result.isEmpty())
        return result;
    if (user.username.isEmpty())
        return QStringLiteral("?");
    return SidebarText::firstGrapheme(user.username).toUpper();
}

} // namespace cadrel::app::SidebarAccount
