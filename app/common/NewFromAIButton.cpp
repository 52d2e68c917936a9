#include "app/common/NewFromAIButton.h"

#include "theme/MacDesignTokens.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

namespace {

// A four-pointed sparkle tinted indigo, drawn rather than taken from an icon theme that may lack it.
QIcon sparkleIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath star;
    star.moveTo(16, 2);
    star.quadTo(18, 14, 30, 16);
    star.quadTo(18, 18, 16, 30);
    star.quadTo(14, 18, 2, 16);
    star.quadTo(14, 14, 16, 2);
    painter.fillPath(star, theme::MacDesignTokens::indigo());
    return QIcon(pixmap);
}

} // namespace

NewFromAIButton::NewFromAIButton(std::function<void()> onTap, QWidget* parent) : QToolButton(parent) {
    setObjectName("NewFromAIButton");
    setText("New from AI");
    setIcon(sparkleIcon());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip("Generate a prompt with AI (Ctrl+Shift+N)");
    connect(this, &QToolButton::clicked, this, [onTap] { onTap(); });
}

} // namespace cadrel::app
