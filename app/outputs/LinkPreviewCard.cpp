/*
 * Builds the card of one link, with a square preview above its lines of text, and answers
 * hovering, copying and clicking. The preview shows the link's picture once loaded and its favicon
 * until then; the owner decides through setImagesHeld() when either may be fetched. heightFor()
 * repeats the constructor's arrangement as arithmetic, using the same constants, fonts and text
 * helpers, so a grid can reserve room without making a widget. A change to the text layout
 * therefore has to be made in both places.
 */
#include "app/outputs/LinkPreviewCard.h"

#include "app/outputs/CopyConfirmation.h"
#include "app/outputs/OutputActions.h"
#include "app/outputs/OutputCardPainter.h"
#include "app/outputs/RemoteImageView.h"
#include "core/output/OutputUrl.h"
#include "theme/LineLimitedLabel.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using OutputCardPainter::gray;
using OutputCardPainter::withAlpha;

using core::OutputNormalizer::LinkItem;

// The preview square: gray ground, then the picture or favicon, then the badge and copy button.
class PreviewArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), gray(0.06));
    }
};

// The accent bar along the card's leading edge, above the preview.
class AccentBar : public QWidget {
public:
    // Mouse events over the strip go to the widgets beneath it.
    explicit AccentBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), 1.5, 1.5);
        painter.fillPath(bar, withAlpha(theme::MacDesignTokens::indigo(), 0.6));
    }
};

// The position badge: the number on a small translucent circle, widened to a capsule for numbers
// of more digits than the circle holds.
class PositionBadge : public QWidget {
public:
    PositionBadge(int number, QWidget* parent)
        : QWidget(parent), m_text(QString::number(number)),
          m_font(theme::TextStyles::systemFont(10, QFont::DemiBold)) {
        m_font.setStyleHint(QFont::Monospace);
        setObjectName(QStringLiteral("positionBadge"));
        // The text gets 5 points on either side but never less than the height: a 7-point text
        // would need 17 and gets the 20 by 20 circle, while an 18-point text gets a capsule 28
        // wide.
        setFixedSize(std::max(20, QFontMetrics(m_font).horizontalAdvance(m_text) + 10), 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(theme::MacDesignTokens::surface().resolve(this), 0.8));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setFont(m_font);
        painter.setPen(theme::SystemColors::secondaryLabel(palette()));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
};

// The copy button in the preview's corner: its symbol on a rounded patch of the surface colour.
// Painted rather than given a style sheet, which would make every card polish and keep a style of
// its own (most of what a card weighs).
class CornerButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The base class's painting is not called, so the style's frame and pressed look do not
    // appear; only the patch and the icon are drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(theme::MacDesignTokens::surface().resolve(this), 0.85));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        icon().paint(&painter, QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, iconSize(), rect()));
    }
};

// The text below the preview: its margins, the gap between its lines, and each line's font.
constexpr int kTextSide = 10;
// Used both above the first line and below the last one.
constexpr int kTextEnd = 8;
constexpr int kTextGap = 3;
// Comes on top of kTextGap, so the description stands 5 below the line before it.
constexpr int kDescriptionGap = 2;
constexpr int kHostIcon = 14;

// The constructor and heightFor() both take their fonts from these functions, so what is measured
// matches what is shown.
QFont hostFont() {
    return theme::TextStyles::systemFont(11, QFont::Normal, true);
}
QFont titleFont() {
    return theme::TextStyles::systemFont(12, QFont::DemiBold);
}
QFont pathFont() {
    return theme::TextStyles::systemFont(10, QFont::Normal, true);
}
QFont descriptionFont() {
    return theme::TextStyles::systemFont(11);
}

// An empty path counts as none, so neither the layout nor heightFor() spends a line on it.
std::optional<QString> shownPath(const LinkItem& link) {
    std::optional<QString> path = link.displayPath();
    return path && !path->isEmpty() ? path : std::nullopt;
}

bool hasDescription(const LinkItem& link) {
    return link.description && !link.description->isEmpty();
}

theme::LineLimitedLabel* textLine(const QString& text, int lines, const QFont& font,
                                  QColor (*color)(const QPalette&), QWidget* parent) {
    auto* label = new theme::LineLimitedLabel(text, lines, parent);
    label->setFont(font);
    label->setColor(color);
    return label;
}

} // namespace

LinkPreviewCard::LinkPreviewCard(RemoteImageLoader& loader, const LinkItem& link, int index, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_link(link), m_preview(new PreviewArea(this)),
      m_copy(new CornerButton(m_preview)), m_confirmation(new CopyConfirmation(this)) {
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setToolTip(theme::plainToolTip(link.url));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setProperty("shadowOpacity", 0.04);
    setProperty("shadowBlur", 1);

    m_preview->setFixedSize(kWidth, kWidth);
    // Made before the picture, so that a loaded picture lies above it. favicon() reads m_link and
    // m_loader, which the initializer list has already set.
    m_placeholder = favicon(36, m_preview);
    m_placeholder->setGeometry(QRect((kWidth - 36) / 2, (kWidth - 36) / 2, 36, 36));
    if (link.image) {
        // An address that does not parse gets no picture view, and the favicon stays as the
        // preview.
        if (std::optional<QUrl> url = core::OutputUrl::parse(*link.image)) {
            m_image = new RemoteImageView(m_loader, m_preview);
            m_image->setUrl(url);
            m_image->setGeometry(m_preview->rect());
            // While it loads or after it failed, the favicon placeholder shows instead.
            m_image->setSpinnerColor(Qt::transparent);
            m_image->setFailure({});
            auto showPlaceholder = [this] {
                m_placeholder->setVisible(m_image->phase() != RemoteImageLoader::Phase::loaded);
            };
            connect(m_image, &RemoteImageView::phaseChanged, this, showPlaceholder);
            // The signal tells only of later changes, so the starting phase is applied by hand.
            showPlaceholder();
        }
    }
    // The index counts from 0 and the badge from 1. Being made after the picture, the badge lies
    // above it.
    auto* badge = new PositionBadge(index + 1, m_preview);
    badge->move(8, 8);
    m_copy->setFixedSize(22, 22);
    m_copy->setIconSize(QSize(12, 12));
    m_copy->move(kWidth - 8 - 22, 8);
    m_copy->hide();
    m_copy->raise(); // above the preview picture made after it
    connect(m_copy, &QToolButton::clicked, this, &LinkPreviewCard::copyLink);
    connect(m_confirmation, &CopyConfirmation::copiedChanged, this, &LinkPreviewCard::showCopied);
    // The icon has its tint baked in and must be made afresh for another palette; asking
    // isCopied() keeps a checkmark that is showing at that moment.
    theme::ThemeBinding::bind(m_preview, [this] { showCopied(isCopied()); });

    auto* text = new QWidget(this);
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(kTextSide, kTextEnd, kTextSide, kTextEnd);
    lines->setSpacing(kTextGap);
    auto* hostRow = new QHBoxLayout;
    hostRow->setSpacing(4);
    m_hostIcon = favicon(kHostIcon, text);
    hostRow->addWidget(m_hostIcon);
    // The stretch gives the host text all the width the icon leaves.
    hostRow->addWidget(textLine(hostText(link), 1, hostFont(), theme::SystemColors::tertiaryLabel, text), 1);
    lines->addLayout(hostRow);
    lines->addWidget(textLine(titleText(link), 2, titleFont(), theme::SystemColors::label, text));
    if (std::optional<QString> path = shownPath(link))
        lines->addWidget(textLine(*path, 1, pathFont(), theme::SystemColors::tertiaryLabel, text));
    if (hasDescription(link)) {
        lines->addSpacing(kDescriptionGap);
        lines->addWidget(
            textLine(*link.description, 2, descriptionFont(), theme::SystemColors::secondaryLabel, text));
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_preview);
    column->addWidget(text);
    // Gets its geometry in resizeEvent(), as its length follows the card's height.
    m_accent = new AccentBar(this);
}

// An address that does not parse or has no host, such as a local file's, is shown whole.
QString LinkPreviewCard::hostText(const LinkItem& link) {
    const std::optional<QUrl> url = core::OutputUrl::parse(link.url);
    return url && !url->host().isEmpty() ? url->host() : link.url;
}

QString LinkPreviewCard::titleText(const LinkItem& link) {
    return link.title ? *link.title : hostText(link);
}

// The link's own favicon wins over the service's address. The result may be empty, which favicon()
// answers with the globe.
std::optional<QString> LinkPreviewCard::faviconAddress(const LinkItem& link) {
    return link.favicon && !link.favicon->isEmpty() ? link.favicon : link.faviconServiceURL();
}

// Suppose line spacings of 14 for the host, 15 for the title, 13 for the path and 14 for the
// description, a one-line title and a two-line description. The height is then kWidth + 16 + 14 +
// (3 + 15) + (3 + 13) + (2 + 3 + 28) = kWidth + 97. LinkCardGrid compares this with the built
// card's own height and lays its rows out again when they differ.
int LinkPreviewCard::heightFor(const LinkItem& link) {
    // As the card's layout stacks them: the preview, then the text's lines kTextGap apart.
    const int width = kWidth - 2 * kTextSide;
    const auto linesHeight = [width](const QString& text, int maxLines, const QFont& font) {
        return int(theme::LineLimitedLabel::linesOf(text, maxLines, font, width).size()) *
               QFontMetrics(font).lineSpacing();
    };
    int height = kWidth + 2 * kTextEnd;
    // The host line is as tall as the taller of its icon and its text.
    height += std::max(kHostIcon, QFontMetrics(hostFont()).lineSpacing());
    height += kTextGap + linesHeight(titleText(link), 2, titleFont());
    if (shownPath(link))
        height += kTextGap + QFontMetrics(pathFont()).lineSpacing();
    if (hasDescription(link))
        height += kDescriptionGap + kTextGap + linesHeight(*link.description, 2, descriptionFont());
    return height;
}

// Covers the picture, the large favicon and the small one beside the host; a card without a
// picture has no first view. isVisibleTo(this) looks only at hiding inside the card, so the answer
// does not depend on whether the card itself is on screen.
void LinkPreviewCard::setImagesHeld(bool held) {
    for (RemoteImageView* view : {m_image, m_placeholder, m_hostIcon}) {
        if (!view)
            continue;
        view->setHeld(held);
        // A hidden one (the favicon behind a loaded preview) loads when it shows, as painted.
        if (!held && view->isVisibleTo(this))
            view->startLoading();
    }
}

bool LinkPreviewCard::isCopied() const {
    return m_confirmation->isCopied();
}

// Serves both the 36-point placeholder and the 14-point host icon, so each card has two views of
// the same address.
RemoteImageView* LinkPreviewCard::favicon(int size, QWidget* parent) {
    auto* view = new RemoteImageView(m_loader, parent);
    view->setFixedSize(size, size);
    view->setScaling(RemoteImageView::Scaling::fit);
    view->setCornerRadius(4);
    // The globe takes 70% of the size, rounded down: 25 points in the placeholder, 9 in the host
    // line. It is set before the address is looked at, since showFailure() below may need it at
    // once.
    view->setFailure({QStringLiteral("globe"), QString(), QColor(), int(size * 0.7)});
    // Without a web address to ask about, the globe shows at once; nothing is loaded.
    const std::optional<QString> address = faviconAddress(m_link);
    if (const std::optional<QUrl> url = address ? core::OutputUrl::loadable(*address) : std::nullopt)
        view->setUrl(url);
    else
        view->showFailure();
    return view;
}

void LinkPreviewCard::openLink() {
    OutputActions::openInBrowser(m_link.url, this);
}

// The icon is not touched here: the confirmation's copiedChanged signal leads to showCopied(),
// both when the checkmark appears and when it goes.
void LinkPreviewCard::copyLink() {
    OutputActions::copyText(m_link.url);
    m_confirmation->trigger();
}

void LinkPreviewCard::showCopied(bool copied) {
    const QString symbol = copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
    // Drawn for the screen's pixel ratio so that the 12-point symbol stays sharp on dense
    // displays.
    m_copy->setIcon(QIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), 12,
                                                     theme::SystemColors::label(m_preview->palette()),
                                                     devicePixelRatioF())));
}

void LinkPreviewCard::setHovering(bool hovering) {
    // The lift is a relative move, so each state may be applied only once: a card at y = 100 goes
    // to 99 and back to 100, while a repeated enter would take it to 98.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_copy->setVisible(hovering);
    // A stronger shadow and a 1-point lift while the pointer is over the card.
    setProperty("shadowOpacity", hovering ? 0.1 : 0.04);
    setProperty("shadowBlur", hovering ? 4 : 1);
    move(x(), y() + (hovering ? -1 : 1));
    // The shadow lies outside the card, on the parent, so repainting the card alone would leave
    // the old one standing.
    if (parentWidget())
        parentWidget()->update();
    update();
}

void LinkPreviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    OutputCardPainter::paintCard(painter, this, card, 10);
}

void LinkPreviewCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_accent->setGeometry(0, 0, 3, height());
    // Keeps the bar above the preview and the text, which cover the card's whole area.
    m_accent->raise();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // Clips the children as well; without it the square preview would cover the card's rounded top
    // corners.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void LinkPreviewCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void LinkPreviewCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void LinkPreviewCard::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks on the copy button are taken by the button and do not open the link. A release
    // outside the card, after dragging off it, opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openLink();
}

} // namespace cadrel::app
