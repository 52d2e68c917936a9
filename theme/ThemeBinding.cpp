/*
 * Runs a callback once on construction and again whenever the watched object receives a palette
 * change. The owner is the binding's QObject parent and deletes it.
 */
#include "theme/ThemeBinding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace cadrel::theme {

ThemeBinding::ThemeBinding(QObject* owner, QObject* watched, Apply apply)
    : QObject(owner), m_watched(watched), m_apply(std::move(apply)) {
    watched->installEventFilter(this);
    m_apply();
}

ThemeBinding* ThemeBinding::bind(QWidget* watched, Apply apply) {
    return new ThemeBinding(watched, watched, std::move(apply));
}

ThemeBinding* ThemeBinding::bindColor(QWidget* source, QWidget* target, QPalette::ColorRole role,
                                      ColorOf color) {
    return new ThemeBinding(target, source, [source, target, role, color = std::move(color)] {
        // Starting from the target's present palette keeps its other roles.
        QPalette palette = target->palette();
        palette.setColor(role, color(source->palette()));
        target->setPalette(palette);
    });
}

ThemeBinding* ThemeBinding::bindApplication(QObject* owner, Apply apply) {
    // The application object must already exist, because the constructor installs the filter on it
    // at once.
    return new ThemeBinding(owner, QCoreApplication::instance(), std::move(apply));
}

bool ThemeBinding::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees every object's events; only the application's own count.
    const QEvent::Type type = event->type();
    if (watched == m_watched && (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange) &&
        !m_applying) {
        // If the callback changes the watched object's palette, the resulting event arrives here
        // again; the flag stops that recursion.
        m_applying = true;
        m_apply();
        m_applying = false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadrel::theme
