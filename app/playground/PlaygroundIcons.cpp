/*
 * Turns symbol names into freedesktop icon names and draws the icons through the theme's
 * SymbolImage, in their own colours or in one tint. A name is looked up in a fixed table first and
 * falls back to SymbolImage's mapping; the icon and pixmap calls all build on that result. Pixmap
 * sizes are points, multiplied by the application's pixel ratio before drawing.
 */
#include "app/playground/PlaygroundIcons.h"

#include "theme/SymbolImage.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>

namespace cadrel::app::PlaygroundIcons {
namespace {

const QHash<QString, QString>& names() {
    // Built once, on the first call. Symbols may share an icon: photo and photo.fill both give
    // image-x-generic.
    static const QHash<QString, QString> table{
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("internet-web-browser")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("checkmark"), QStringLiteral("dialog-ok")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("dialog-ok-apply")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about")},
        {QStringLiteral("bolt.badge.clock"), QStringLiteral("chronometer")},
        {QStringLiteral("tray.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral("document-save")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("clock"), QStringLiteral("view-history")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("photo.fill"), QStringLiteral("image-x-generic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
    };
    return table;
}

} // namespace

QString iconName(const QString& symbol) {
    // The table wins over the theme's mapping, which serves only symbols the table lacks.
    return names().value(symbol, theme::SymbolImage::iconName(symbol));
}

QIcon icon(const QString& symbol) {
    // Through the theme's lookup, which also makes sure a bare desktop falls back to a full theme.
    return theme::SymbolImage::icon(iconName(symbol));
}

QPixmap tinted(const QString& symbol, int size, const QColor& color) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Themes keep emblem variants (filled badges) at the smallest sizes: draw from an action-sized
    // icon and scale down.
    const int drawn = std::max(size, 16);
    QPixmap pixmap = theme::SymbolImage::tinted(icon(symbol), drawn, color, ratio);
    if (pixmap.isNull() || drawn == size)
        return pixmap;
    // Size 11 at ratio 2 was drawn at 16 points; it becomes 22×22 pixels, which count as 11 points
    // once the ratio is set below.
    pixmap = pixmap.scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The widget must not be null. Its colour is read now, so the icon has to be made again after a
// palette change.
QIcon secondary(const QString& symbol, const QWidget* widget, int size) {
    return QIcon(tinted(symbol, size, widget->palette().color(QPalette::PlaceholderText)));
}

QPixmap pixmap(const QString& symbol, int size) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return icon(symbol).pixmap(QSize(size, size), ratio);
}

} // namespace cadrel::app::PlaygroundIcons
