/*
 * Stacks a tinted symbol, a title, a description and an optional button in a column of limited
 * width, centred in the space the widget gets. The constructor builds the children once and then
 * calls applyColors(), which takes the colours from the widget's palette; changeEvent() calls it
 * again when that palette changes. The symbol's name is kept because the image is tinted anew each
 * time.
 */
#include "theme/EmptyStateView.h"

#include "theme/AccentButton.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::theme {

namespace {

QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Markup in a title or description shows as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    // Starts from the label's own palette, so only the text colour is replaced.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

EmptyStateView::EmptyStateView(const QString& symbol, const QString& title, const QString& description,
                               std::optional<QString> buttonTitle, std::function<void()> action,
                               QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_column(new QWidget(this)) {
    m_column->setMaximumWidth(maximumColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* stack = new QVBoxLayout(m_column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(itemSpacing);

    m_image = new QLabel(m_column);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFixedHeight(symbolSize);
    stack->addWidget(m_image);

    QFont titleFont = TextStyles::font(TextStyles::TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    m_title = centredLabel(title, titleFont, m_column);
    stack->addWidget(m_title);

    m_description = centredLabel(description, TextStyles::font(TextStyles::TextStyle::body), m_column);
    stack->addWidget(m_description);

    // A button needs both its title and something to do; with either missing there is no button.
    if (buttonTitle && action) {
        m_button = new AccentButton(*buttonTitle, m_column);
        // The callback moves into the connection, which Qt drops when this view is destroyed; what
        // it captures must stay valid until then.
        connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        stack->addWidget(m_button, 0, Qt::AlignHCenter);
    }

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_column, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Comes last because it uses the image and both labels made above.
    applyColors();
}

QString EmptyStateView::title() const {
    return m_title->text();
}
QString EmptyStateView::description() const {
    return m_description->text();
}

void EmptyStateView::applyColors() {
    const QPalette& p = palette();
    const QPixmap image = SymbolImage::tinted(SymbolImage::icon(m_symbol), symbolSize,
                                              SystemColors::tertiaryLabel(p), devicePixelRatioF());
    m_image->setPixmap(image);
    setTextColor(m_title, SystemColors::label(p));
    setTextColor(m_description, SystemColors::secondaryLabel(p));
}

void EmptyStateView::changeEvent(QEvent* event) {
    // A colour set on a label's palette is no longer inherited, so without this the labels would
    // keep their old text colours and the symbol its old tint. The setPalette() calls it leads to
    // notify the labels, not this view, so there is no loop.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

} // namespace cadrel::theme
