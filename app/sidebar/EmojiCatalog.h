#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// The emoji icon picker's fixed catalogue (8 categories, 95 emojis) with its keyword search and
// the rule for a typed emoji. No widgets.
class EmojiCatalog {
public:
    struct Emoji {
        QString symbol;       // exact code points, variation selectors and joiners included
        QStringList keywords; // lower case
    };
    struct Category {
        QString name;
        QList<Emoji> emojis;
    };

    // Built once, on first use, and shared.
    static const QList<Category>& catalog();
    // The categories and emojis whose keywords contain the query (trimmed, lower-cased) as a
    // substring, in catalogue order; the whole catalogue for a blank query. Symbols and category
    // names are not searched.
    static QList<Category> filteredCategories(const QString& query);
    // The first character of the custom field trimmed of spaces and tabs; nothing when blank.
    static std::optional<QString> customChoice(const QString& draft);
    // A cell is highlighted when its symbol is exactly the current icon's text.
    static bool isCurrent(const QString& symbol, const std::optional<QString>& current);
};

} // namespace cadrel::app
