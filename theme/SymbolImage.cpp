#include "theme/SymbolImage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace cadrel::theme::SymbolImage {

namespace {

struct Entry {
    const char* iconName; // an icon of the Breeze theme
    const char* glyph;    // UTF-8; empty when the symbol is never drawn inside text
};

// The one table of symbols the application names. Each icon exists in Breeze and each glyph in
// DejaVu Sans or Noto Color Emoji (checked by the theme tests).
const QHash<QString, Entry>& table() {
    static const QHash<QString, Entry> entries{
        // output types
        {QStringLiteral("doc.plaintext"), {"text-plain", "T"}},
        {QStringLiteral("doc.richtext"), {"text-markdown", "M"}},
        {QStringLiteral("curlybraces"), {"code-context", "{}"}},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), {"format-text-code", "</>"}},
        {QStringLiteral("photo"), {"image-x-generic", "▣"}},
        {QStringLiteral("link"), {"insert-link", "🔗"}},
        {QStringLiteral("link.circle.fill"), {"insert-link", "🔗"}},
        {QStringLiteral("wand.and.stars"), {"tools-wizard", "✧"}},
        {QStringLiteral("square.stack.3d.up"), {"view-list-details", "≡"}},
        // library scopes, flags and states
        {QStringLiteral("tray"), {"mail-folder-inbox", "☰"}},
        {QStringLiteral("tray.full"), {"mail-folder-inbox", "☰"}},
        {QStringLiteral("clock"), {"chronometer", "⟲"}},
        {QStringLiteral("clock.arrow.circlepath"), {"document-open-recent", "⟲"}},
        {QStringLiteral("star"), {"rating-unrated", "☆"}},
        {QStringLiteral("star.fill"), {"rating", "★"}},
        {QStringLiteral("pin"), {"pin", "📌"}},
        {QStringLiteral("pin.fill"), {"pin", "📌"}},
        {QStringLiteral("doc.on.clipboard"), {"edit-paste", ""}},
        {QStringLiteral("doc.text.magnifyingglass"), {"edit-find", ""}},
        {QStringLiteral("photo.badge.plus"), {"insert-image", ""}},
        {QStringLiteral("exclamationmark.bubble"), {"dialog-warning", ""}},
        {QStringLiteral("checkmark.seal"), {"security-high", ""}},
        {QStringLiteral("doc.badge.ellipsis"), {"document-edit", "✎"}},
        {QStringLiteral("archivebox"), {"archive-insert", "▤"}},
        {QStringLiteral("trash"), {"user-trash", "🗑"}},
        {QStringLiteral("folder"), {"folder", "📁"}},
        {QStringLiteral("folder.fill"), {"folder", "📁"}},
        {QStringLiteral("folder.badge.plus"), {"folder-new", ""}},
        {QStringLiteral("folder.badge.gearshape"), {"folder", ""}},
        {QStringLiteral("doc.text"), {"text-x-generic", "📄"}},
        {QStringLiteral("doc.on.doc"), {"edit-copy", "❐"}},
        {QStringLiteral("tag"), {"tag", "#"}},
        {QStringLiteral("tag.fill"), {"tag", "#"}},
        {QStringLiteral("wifi.exclamationmark"), {"network-offline", "⚠"}},
        {QStringLiteral("exclamationmark.triangle"), {"dialog-warning", "⚠"}},
        {QStringLiteral("magnifyingglass"), {"edit-find", "🔍"}},
        {QStringLiteral("line.3.horizontal.decrease.circle"), {"view-filter", "▽"}},
        {QStringLiteral("line.3.horizontal.decrease.circle.fill"), {"view-filter", "▽"}},
        // sort orders
        {QStringLiteral("arrow.down.circle"), {"go-down", "↓"}},
        {QStringLiteral("arrow.up.circle"), {"go-up", "↑"}},
        {QStringLiteral("textformat.abc"), {"format-text-lowercase", "a"}},
        // actions and controls
        // Breeze's own "checkmark" is an emblem (a check on a filled square) that tints into a blot.
        {QStringLiteral("checkmark"), {"dialog-ok-apply", "✓"}},
        {QStringLiteral("checkmark.circle.fill"), {"dialog-ok-apply", "✓"}},
        {QStringLiteral("checklist"), {"checkbox", "☑"}},
        {QStringLiteral("command"), {"system-run", "⌘"}},
        {QStringLiteral("arrow.clockwise"), {"view-refresh", "↻"}},
        {QStringLiteral("arrow.triangle.2.circlepath"), {"view-refresh", "⟳"}},
        {QStringLiteral("sparkles"), {"tools-wizard", "✦"}},
        {QStringLiteral("lightbulb"), {"help-hint", "💡"}},
        {QStringLiteral("rectangle.stack"), {"dialog-layers", ""}},
        {QStringLiteral("rectangle.on.rectangle"), {"window-duplicate", ""}},
        {QStringLiteral("plus"), {"list-add", "+"}},
        {QStringLiteral("play.fill"), {"media-playback-start", ""}},
        // Breeze's "cpu" is a full-colour device picture that tints into a square; its GPU action
        // is the one-colour chip with pins on every side.
        {QStringLiteral("cpu"), {"show-gpu-effects", ""}},
        {QStringLiteral("bolt.fill"), {"quickopen", "⚡"}},
        {QStringLiteral("chart.bar.fill"), {"office-chart-bar", ""}},
        {QStringLiteral("globe"), {"globe", "🌐"}},
        {QStringLiteral("gearshape"), {"configure", ""}},
        {QStringLiteral("square.and.arrow.up"), {"document-share", ""}},
        {QStringLiteral("lock"), {"object-locked", ""}},
        {QStringLiteral("lock.shield"), {"security-high", ""}},
        {QStringLiteral("eye.slash"), {"view-hidden", ""}},
        {QStringLiteral("eye.slash.fill"), {"view-hidden", ""}},
        {QStringLiteral("eye"), {"view-visible", ""}},
        {QStringLiteral("chart.bar"), {"view-statistics", ""}},
        {QStringLiteral("pencil"), {"document-edit", "✎"}},
        {QStringLiteral("pin.slash"), {"window-unpin", ""}},
        {QStringLiteral("archivebox.fill"), {"archive-insert", "▤"}},
        {QStringLiteral("doc.badge.plus"), {"document-new", ""}},
        {QStringLiteral("exclamationmark.triangle.fill"), {"dialog-warning", "⚠"}},
        {QStringLiteral("ellipsis"), {"overflow-menu", ""}},
        // A bare cross: "window-close" is a filled disc that tints into a dot at small sizes.
        {QStringLiteral("xmark"), {"edit-delete-remove", ""}},
        // Breeze has no "dialog-password"; the key-file icon draws a plain key at small sizes.
        {QStringLiteral("key"), {"application-x-pem-key", ""}},
        {QStringLiteral("key.fill"), {"application-x-pem-key", ""}},
        {QStringLiteral("person.circle"), {"avatar-default", ""}},
        {QStringLiteral("paintpalette"), {"games-config-theme", ""}},
        {QStringLiteral("wrench.and.screwdriver"), {"tools", ""}},
        {QStringLiteral("tray.and.arrow.up"), {"mail-send", ""}},
        {QStringLiteral("xmark.circle.fill"), {"edit-clear", ""}},
        {QStringLiteral("chevron.down"), {"go-down", ""}},
        {QStringLiteral("chevron.up"), {"go-up", ""}},
        {QStringLiteral("chevron.left"), {"go-previous", ""}},
        {QStringLiteral("chevron.right"), {"go-next", ""}},
        {QStringLiteral("chevron.up.chevron.down"), {"view-sort", ""}},
        {QStringLiteral("arrow.left.and.right"), {"view-split-left-right", ""}},
        {QStringLiteral("questionmark.circle"), {"help-contents", ""}},
        {QStringLiteral("tray.and.arrow.down"), {"document-save", ""}},
        {QStringLiteral("tray.and.arrow.down.fill"), {"document-save", ""}},
        {QStringLiteral("arrow.counterclockwise"), {"edit-undo", ""}},
        {QStringLiteral("arrow.up.right.square"), {"window-new", ""}},
        {QStringLiteral("stop.fill"), {"media-playback-stop", ""}},
        {QStringLiteral("photo.fill"), {"image-x-generic", ""}},
        {QStringLiteral("bolt.badge.clock"), {"chronometer", ""}},
        {QStringLiteral("info.circle"), {"help-about", ""}},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), {"system-log-out", ""}},
        {QStringLiteral("rectangle.lefthalf.inset.filled"), {"view-split-left-right", ""}},
        {QStringLiteral("person.crop.circle.badge.questionmark"), {"user-identity", ""}},
        // appearance
        {QStringLiteral("circle.righthalf.filled"), {"contrast", ""}},
        {QStringLiteral("sun.max"), {"brightness-high", ""}},
        {QStringLiteral("moon"), {"weather-clear-night", ""}},
        // sign-in providers and onboarding
        {QStringLiteral("apple.logo"), {"computer-laptop", ""}},
        {QStringLiteral("g.circle.fill"), {"im-google", ""}},
        {QStringLiteral("graduationcap"), {"applications-education", ""}},
        {QStringLiteral("paintbrush"), {"draw-brush", ""}},
        {QStringLiteral("briefcase"), {"applications-office", ""}},
    };
    return entries;
}

// The icons resolved so far, for the themes named in `theme`.
struct ResolvedIcons {
    QString theme;
    QHash<QString, QIcon> icons;
};

ResolvedIcons& resolvedIcons() {
    static ResolvedIcons cache;
    return cache;
}

} // namespace

void useIconTheme(bool dark) {
    // The search paths may change too: resolve everything again.
    resolvedIcons() = {};
    // Some platform plugins (offscreen, minimal) search only the resources; the theme lives in the
    // XDG data folders.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(dataDir).filePath(QStringLiteral("icons"));
        if (!searchPaths.contains(icons) && QFileInfo(icons).isDir())
            searchPaths.append(icons);
    }
    if (searchPaths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(searchPaths);

    const QString name = QString::fromLatin1(dark ? darkIconTheme : lightIconTheme);
    QIcon::setFallbackThemeName(name);
    // Without a desktop theme Qt looks in "hicolor" only, which holds application icons.
    const QString current = QIcon::themeName();
    if (current.isEmpty() || current == QLatin1String("hicolor") ||
        current == QLatin1String(lightIconTheme) || current == QLatin1String(darkIconTheme))
        QIcon::setThemeName(name);
}

QStringList symbols() {
    return table().keys();
}

QString iconName(const QString& symbol) {
    const auto it = table().constFind(symbol);
    return it == table().cend() ? symbol : QString::fromLatin1(it->iconName);
}

QIcon icon(const QString& symbol) {
    // Views may ask before the application has set its appearance (and tests set none).
    static const bool themeSet = [] {
        const QString fallback = QIcon::fallbackThemeName();
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
            useIconTheme(false);
        return true;
    }();
    Q_UNUSED(themeSet);
    // Looking an icon up probes the theme folders on disk (for every missing size and name), and
    // views ask on every paint: each symbol is resolved once per theme.
    ResolvedIcons& cache = resolvedIcons();
    QHash<QString, QIcon>& resolved = cache.icons;
    const QString theme = QIcon::themeName() + u'\n' + QIcon::fallbackThemeName();
    if (theme != cache.theme) {
        resolved.clear();
        cache.theme = theme;
    }
    const auto known = resolved.constFind(symbol);
    if (known != resolved.cend())
        return *known;
    const QString name = iconName(symbol);
    QIcon themed = QIcon::fromTheme(name);
    // Some desktop themes ship a name only in its symbolic form.
    if (themed.isNull())
        themed = QIcon::fromTheme(name + QStringLiteral("-symbolic"));
    resolved.insert(symbol, themed);
    return themed;
}

QString glyph(const QString& symbol) {
    const auto it = table().constFind(symbol);
    return it == table().cend() ? QString() : QString::fromUtf8(it->glyph);
}

} // namespace cadrel::theme::SymbolImage

#include <QPainter>
#include <QPixmapCache>

namespace cadrel::theme::SymbolImage {

QPixmap tinted(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio) {
    if (icon.isNull())
        return {};
    // Rows and sidebar items tint the same few icons on every paint: each tint is drawn once.
    const QString key = QStringLiteral("cadrel-tint:%1:%2:%3:%4")
                            .arg(icon.cacheKey())
                            .arg(size)
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    {
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace cadrel::theme::SymbolImage
