/*
 * Gives each tab a raw string, a caption and a glyph through three switches. None has a default
 * case, so a compiler can warn when a new tab is left out, and a value outside the enum yields an
 * empty string.
 */
#include "app/detail/DetailTab.h"

namespace cadrel::app::DetailTabs {

QString rawValue(DetailTab tab) {
    switch (tab) {
    case DetailTab::prompt:
        return QStringLiteral("prompt");
    case DetailTab::output:
        return QStringLiteral("output");
    case DetailTab::versions:
        return QStringLiteral("versions");
    }
    return {};
}

QString label(DetailTab tab) {
    switch (tab) {
    case DetailTab::prompt:
        return QStringLiteral("Prompt");
    case DetailTab::output:
        return QStringLiteral("Sample Output");
    case DetailTab::versions:
        return QStringLiteral("Versions");
    }
    return {};
}

QString glyph(DetailTab tab) {
    switch (tab) {
    case DetailTab::prompt:
        return QString(QChar(0x00B6));
    case DetailTab::output:
        return QStringLiteral("</>");
    case DetailTab::versions:
        return QString(QChar(0x21BA));
    }
    return {};
}

} // namespace cadrel::app::DetailTabs
