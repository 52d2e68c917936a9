/*
 * Holds a function that makes an icon and forwards drawing and queries to the icon it returns.
 * Each forwarded call goes through icon(), which runs the function on first need and stores the
 * result in the shared state. clone() and key() answer without making the icon.
 */
#include "theme/DeferredIconEngine.h"

#include <QPainter>

#include <utility>

namespace cadrel::theme {

DeferredIconEngine::DeferredIconEngine(std::function<QIcon()> make)
    : m_made(std::make_shared<Made>(Made{std::move(make), std::nullopt})) {}

DeferredIconEngine::DeferredIconEngine(std::shared_ptr<Made> made) : m_made(std::move(made)) {}

const QIcon& DeferredIconEngine::icon() {
    // The optional is filled even when there is no function or it returns a null icon, so an empty
    // result is not tried again.
    if (!m_made->icon)
        m_made->icon = m_made->make ? m_made->make() : QIcon();
    return *m_made->icon;
}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().actualSize(size, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return icon().pixmap(size, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                         qreal scale) {
    return icon().pixmap(size, scale, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    return icon().availableSizes(mode, state);
}

QString DeferredIconEngine::iconName() {
    return icon().name();
}

// Asking this makes the icon too, since only the finished icon can tell.
bool DeferredIconEngine::isNull() {
    return icon().isNull();
}

QIconEngine* DeferredIconEngine::clone() const {
    return new DeferredIconEngine(m_made);
}

QString DeferredIconEngine::key() const {
    return QStringLiteral("DeferredIconEngine");
}

} // namespace cadrel::theme
