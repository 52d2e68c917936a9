#include "theme/SymbolImage.h"

#include <QHash>
#include <QStandardPaths>

namespace cadrel::theme::SymbolImage {

namespace {

const QHash<QString, QString>& names() {
    static const QHash<QString, QString> table{
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document")},
        {QStringLiteral("curlybraces"), QStringLiteral("text-x-script")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("text-x-script")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("tools-wizard")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("view-list-details")},
        {QStringLiteral("tray"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("star"), QStringLiteral("non-starred-symbolic")},
        {QStringLiteral("star.fill"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("pin"), QStringLiteral("pin")},
        {QStringLiteral("archivebox"), QStringLiteral("folder")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("photo.badge.plus"), QStringLiteral("insert-image")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("go-up")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("document-open")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("sparkles"), QStringLiteral("tools-wizard")},
        {QStringLiteral("clock"), QStringLiteral("appointment-soon")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-hidden")},
        {QStringLiteral("eye.slash.fill"), QStringLiteral("view-hidden")},
        {QStringLiteral("eye"), QStringLiteral("view-visible")},
        {QStringLiteral("chart.bar"), QStringLiteral("view-statistics")},
        {QStringLiteral("bolt.fill"), QStringLiteral("run-build")},
        {QStringLiteral("checkmark"), QStringLiteral("dialog-ok-apply")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("ellipsis"), QStringLiteral("overflow-menu")},
        {QStringLiteral("pin.slash"), QStringLiteral("window-unpin")},
        {QStringLiteral("archivebox.fill"), QStringLiteral("archive-insert")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("document-new")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("person.crop.circle.badge.questionmark"), QStringLiteral("user-identity")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("tag.fill"), QStringLiteral("tag")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("tray.full"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("dialog-ok")},
        {QStringLiteral("checkmark"), QStringLiteral("checkmark")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("key"), QStringLiteral("dialog-password")},
        {QStringLiteral("key.fill"), QStringLiteral("dialog-password")},
        {QStringLiteral("person.circle"), QStringLiteral("avatar-default")},
        {QStringLiteral("paintpalette"), QStringLiteral("preferences-desktop-theme")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("applications-utilities")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about")},
        {QStringLiteral("tray.and.arrow.up"), QStringLiteral("mail-send")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("system-log-out")},
    };
    return table;
}

} // namespace

QString iconName(const QString& symbol) {
    return names().value(symbol, symbol);
}

QIcon icon(const QString& symbol) {
    // Desktops without an icon theme of their own (or a bare X server) still get every symbol.
    static const bool fallbackSet = [] {
        const QString fallback = QIcon::fallbackThemeName();
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QIcon::fallbackThemeName());
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons",
                                                            QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir))
                paths.append(dir);
        }
        QIcon::setThemeSearchPaths(paths);
        return true;
    }();
    Q_UNUSED(fallbackSet);
    const QString name = iconName(symbol);
    QIcon themed = QIcon::fromTheme(name);
    // Some themes ship a name only in its symbolic form.
    if (themed.isNull())
        themed = QIcon::fromTheme(name + QStringLiteral("-symbolic"));
    return themed;
}

} // namespace cadrel::theme::SymbolImage

#include <QPainter>

namespace cadrel::theme::SymbolImage {

QPixmap tinted(const QIcon& icon, int size, const QColor& color, qreal devicePixelRatio) {
    if (icon.isNull())
        return {};
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace cadrel::theme::SymbolImage
