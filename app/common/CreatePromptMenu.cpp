#include "app/common/CreatePromptMenu.h"

#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"

#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

namespace cadrel::app {

namespace {

const QString badgeText = QStringLiteral("Ctrl+N");
constexpr int menuArrowWidth = 16;
// Everything right of the key badge: the gap before the arrow, the arrow and the margin after it.
constexpr int menuZoneWidth = 10 + menuArrowWidth;

QFont labelFont(const QFont& base, qreal points, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(qRound(points)); // the design measures in device-independent pixels
    font.setWeight(weight);
    return font;
}

} // namespace

CreatePromptMenu::CreatePromptMenu(std::function<void()> onBlank, std::function<void()> onFromTemplate,
                                   std::function<void()> onCreateWithAI, QWidget* parent)
    : QToolButton(parent) {
    setObjectName("CreatePromptMenu");
    setToolTip("Create a new prompt (Ctrl+N for blank)");
    setPopupMode(QToolButton::MenuButtonPopup);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [onBlank] { onBlank(); });

    auto* menu = new QMenu(this);
    auto addItem = [menu](const QString& title, const QString& icon, const char* keys,
                          std::function<void()> run) {
        QAction* action =
            menu->addAction(theme::SymbolImage::icon(icon), title + '\t' + QKeySequence(keys).toString());
        action->setObjectName(title);
        connect(action, &QAction::triggered, menu, [run] { run(); });
    };
    addItem("Blank Prompt", "doc.badge.plus", "Ctrl+N", std::move(onBlank));
    // The keys the File menu binds to the same two commands: a key shown here runs what it names.
    addItem(QString::fromUtf8("From Template\u2026"), "rectangle.on.rectangle", "Ctrl+Alt+N",
            std::move(onFromTemplate));
    addItem(QString::fromUtf8("Create with AI\u2026"), "sparkles", "Ctrl+Shift+N", std::move(onCreateWithAI));
    setMenu(menu);
}

QSize CreatePromptMenu::sizeHint() const {
    const QFontMetrics title(labelFont(font(), 12, QFont::DemiBold));
    const QFontMetrics badge(labelFont(font(), 10, QFont::Medium));
    const int width = 10 + 11 + 6 + title.horizontalAdvance("New Prompt") + 6 +
                      badge.horizontalAdvance(badgeText) + 8 + 10 + menuArrowWidth;
    return {width, std::max(title.height(), badge.height() + 2) + 8};
}

// The style's own zone for the menu is narrower than the arrow drawn here, and a press on the
// arrow's left half would start a blank prompt: the whole stretch right of the badge opens the menu.
void CreatePromptMenu::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().x() >= width() - menuZoneWidth) {
        showMenu();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void CreatePromptMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, isDown() ? theme::MacDesignTokens::blueFill().darker(115)
                                     : theme::MacDesignTokens::blueFill());
    painter.setPen(Qt::white);

    int x = 10;
    const QFont plusFont = labelFont(font(), 11, QFont::DemiBold);
    painter.setFont(plusFont);
    painter.drawText(QRect(x, 0, 11, height()), Qt::AlignCenter, "+");
    x += 11 + 6;

    const QFont titleFont = labelFont(font(), 12, QFont::DemiBold);
    painter.setFont(titleFont);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance("New Prompt");
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter, "New Prompt");
    x += titleWidth + 6;

    const QFont badgeFont = labelFont(font(), 10, QFont::Medium);
    const QFontMetrics badgeMetrics(badgeFont);
    const QRectF badge(x, (height() - badgeMetrics.height() - 2) / 2.0,
                       badgeMetrics.horizontalAdvance(badgeText) + 8, badgeMetrics.height() + 2);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(badge, 3, 3);
    // A darker inset, not a lighter one: white on any lighter blue falls under 4.5:1.
    painter.fillPath(badgeShape, QColor(0, 0, 0, int(255 * 0.2)));
    painter.setFont(badgeFont);
    painter.drawText(badge, Qt::AlignCenter, badgeText);

    // The menu indicator.
    const QPointF tip(width() - 10 - menuArrowWidth / 2.0 + 4, height() / 2.0 + 2);
    QPainterPath arrow;
    arrow.moveTo(tip.x() - 4, tip.y() - 4);
    arrow.lineTo(tip.x() + 4, tip.y() - 4);
    arrow.lineTo(tip);
    painter.fillPath(arrow, Qt::white);
}

} // namespace cadrel::app
