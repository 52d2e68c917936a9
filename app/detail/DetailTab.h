#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// The detail view's tabs, in strip order (also the order the arrow keys move in).
enum class DetailTab { prompt, output, versions };

namespace DetailTabs {

inline const QList<DetailTab>& all() {
    static const QList<DetailTab> tabs{DetailTab::prompt, DetailTab::output, DetailTab::versions};
    return tabs;
}
QString rawValue(DetailTab tab);
QString label(DetailTab tab);
QString glyph(DetailTab tab);

} // namespace DetailTabs
} // namespace cadrel::app
