#include "theme/ThemeBinding.h"

#include <QEvent>
#include <QWidget>

namespace cadrel::theme {

ThemeBinding::ThemeBinding(QObject* owner, QWidget* watched, Apply apply)
    : QObject(owner), m_apply(std::move(apply)) {
    watched->installEventFilter(this);
    m_apply();
}

ThemeBinding* ThemeBinding::bind(QWidget* watched, Apply apply) {
    return new ThemeBinding(watched, watched, std::move(apply));
}

ThemeBinding* ThemeBinding::bindColor(QWidget* source, QWidget* target, QPalette::ColorRole role,
                                      ColorOf color) {
    return new ThemeBinding(target, source, [source, target, role, color = std::move(color)] {
        QPalette palette = target->palette();
        palette.setColor(role, color(source->palette()));
        target->setPalette(palette);
    });
}

bool ThemeBinding::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange) && !m_applying) {
        m_applying = true;
        m_apply();
        m_applying = false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cadrel::theme
