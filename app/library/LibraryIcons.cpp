/*
 * Turns a symbol name into something drawable through one fixed table that pairs each symbol with
 * a theme icon name and a fallback text. Both lookups read that table, so a symbol added there
 * serves the two of them at once. An unknown symbol is no error: it yields a null icon or an empty
 * string.
 */
#include "app/library/LibraryIcons.h"

#include <QHash>

namespace cadrel::app::LibraryIcons {
namespace {

struct Mapping {
    // Empty for a symbol without a theme icon, as with bolt.fill, which then has only its glyph;
    // never null, since icon() dereferences it.
    const char* themeName;
    const char* glyph;
};

// Built on the first call and shared afterwards. Callers compare iterators taken from separate
// calls, so each call must return the same map.
const QHash<QString, Mapping>& mappings() {
    static const QHash<QString, Mapping> map{
        {"tray.full", {"mail-inbox", "☰"}},
        {"clock.arrow.circlepath", {"document-open-recent", "⟲"}},
        {"star", {"non-starred", "☆"}},
        {"star.fill", {"starred", "★"}},
        {"pin", {"pin", "📌"}},
        {"pin.fill", {"pin", "📌"}},
        {"link", {"insert-link", "🔗"}},
        {"curlybraces", {"code-context", "{}"}},
        {"doc.badge.ellipsis", {"document-edit", "✎"}},
        {"archivebox", {"archive", "▤"}},
        {"trash", {"user-trash", "🗑"}},
        {"folder", {"folder", "📁"}},
        {"folder.fill", {"folder", "📁"}},
        {"doc.text", {"text-x-generic", "📄"}},
        {"doc.on.doc", {"edit-copy", "⧉"}},
        {"checkmark.circle.fill", {"emblem-ok", "✓"}},
        {"checkmark", {"object-select", "✓"}},
        {"magnifyingglass", {"edit-find", "🔍"}},
        {"line.3.horizontal.decrease.circle", {"view-filter", "▽"}},
        {"line.3.horizontal.decrease.circle.fill", {"view-filter", "▽"}},
        {"command", {"system-run", "⌘"}},
        {"checklist", {"checkbox", "☑"}},
        {"arrow.clockwise", {"view-refresh", "↻"}},
        {"arrow.triangle.2.circlepath", {"view-refresh", "⟳"}},
        {"sparkles", {"tools-wizard", "✦"}},
        {"plus", {"list-add", "+"}},
        {"tag", {"tag", "#"}},
        {"bolt.fill", {"", "⚡"}},
        {"exclamationmark.triangle", {"dialog-warning", "⚠"}},
        {"wifi.exclamationmark", {"network-offline", "⚠"}},
        {"doc.plaintext", {"text-x-generic", "T"}},
        {"doc.richtext", {"text-markdown", "M"}},
        {"chevron.left.forwardslash.chevron.right", {"text-x-script", "</>"}},
        {"photo", {"image-x-generic", "▣"}},
        {"wand.and.stars", {"tools-wizard", "✧"}},
        {"square.stack.3d.up", {"view-list-icons", "≡"}},
        {"globe", {"applications-internet", "🌐"}},
    };
    return map;
}

} // namespace

QIcon icon(const QString& symbol) {
    const auto it = mappings().constFind(symbol);
    if (it == mappings().cend() || !*it->themeName)
        return {};
    return QIcon::fromTheme(QString::fromLatin1(it->themeName));
}

// The result can be longer than one QChar: "curlybraces" gives the two characters {} and
// "chevron.left.forwardslash.chevron.right" gives three.
QString glyph(const QString& symbol) {
    const auto it = mappings().constFind(symbol);
    return it == mappings().cend() ? QString() : QString::fromUtf8(it->glyph);
}

} // namespace cadrel::app::LibraryIcons
