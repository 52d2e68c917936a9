#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace cadrel::app {

// The query of a URL as a list of items in their order. Unlike QUrlQuery it keeps apart an item
// written without "=" (no value) from one written with "=" and nothing after it (an empty value).
class UrlQueryItems {
public:
    struct Item {
        QString name;
        std::optional<QString> value;
    };

    explicit UrlQueryItems(const QUrl& url);

    // The first item of that name, or nothing when there is none.
    std::optional<Item> first(const QString& name) const;

private:
    QList<Item> m_items;
};

} // namespace cadrel::app
