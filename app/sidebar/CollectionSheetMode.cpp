/*
 * Derives a text key from the sheet's mode; an edit without a collection gives "edit-0".
 */
#include "app/sidebar/CollectionSheetMode.h"

namespace cadrel::app {

QString CollectionSheetMode::id() const {
    if (kind == Kind::edit)
        return QStringLiteral("edit-") + QString::number(collection ? collection->id() : 0);
    return QStringLiteral("create-") + (parent ? QString::number(*parent) : QStringLiteral("root"));
}

} // namespace cadrel::app
