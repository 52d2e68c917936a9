/*
 * Narrows a list of templates by a lower-cased substring test in one pass, copying the matches to
 * a new list.
 */
#include "app/library-tools/TemplateGallery.h"

namespace cadrel::app::TemplateGallery {

QList<core::Template> filter(const QList<core::Template>& templates, const QString& query) {
    if (query.isEmpty())
        return templates;
    const QString folded = query.toLower();
    QList<core::Template> matches;
    for (const core::Template& item : templates) {
        // A missing description is searched as an empty text.
        if (item.title.toLower().contains(folded) ||
            item.description.value_or(QString()).toLower().contains(folded))
            matches.append(item);
    }
    return matches;
}

} // namespace cadrel::app::TemplateGallery
