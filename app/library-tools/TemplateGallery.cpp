#include "app/library-tools/TemplateGallery.h"

#include <QJsonArray>

namespace cadrel::app::TemplateGallery {

QList<core::Template> filter(const QList<core::Template>& templates, const QString& query) {
    if (query.isEmpty())
        return templates;
    const QString folded = query.toLower();
    QList<core::Template> matches;
    for (const core::Template& item : templates) {
        if (item.title.toLower().contains(folded) ||
            item.description.value_or(QString()).toLower().contains(folded))
            matches.append(item);
    }
    return matches;
}

QJsonObject promptPayload(const core::Template& chosen) {
    return QJsonObject{
        {QStringLiteral("title"), chosen.title},
        {QStringLiteral("description"), chosen.description.value_or(QString())},
        {QStringLiteral("prompt"), chosen.promptText.value_or(QString())},
        {QStringLiteral("outputType"), chosen.outputType.value_or(QStringLiteral("text"))},
        {QStringLiteral("tags"), QJsonArray::fromStringList(chosen.tags.value_or(QStringList()))},
        {QStringLiteral("isDraft"), false}};
}

} // namespace cadrel::app::TemplateGallery
