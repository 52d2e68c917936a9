/*
 * Shows a markdown image with an optional caption, and a row offering to open the URL in its place
 * when loading fails. The constructor builds both the image view and the failure row up front if
 * the URL parses; from then on each phaseChanged signal runs showPhase(), which swaps their
 * visibility. If the URL doesn't parse, neither is made and only the caption can appear.
 */
#include "app/outputs/MarkdownImageBlock.h"

#include "app/outputs/OutputActions.h"
#include "app/outputs/OutputCardPainter.h"
#include "app/outputs/OutputTone.h"
#include "app/outputs/RemoteImageView.h"
#include "core/output/OutputUrl.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QApplication>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using OutputCardPainter::gray;

QWidget* makeFailureRow(const QString& url, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setObjectName(QStringLiteral("imageFailure"));
    // The id selector keeps the fill and the rounded corners on the row itself, off the labels and
    // button inside it. HexArgb writes the alpha too, which plain name() would drop.
    row->setStyleSheet(QStringLiteral("#imageFailure { background: %1; border-radius: 6px; }")
                           .arg(gray(0.06).name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    OutputTone::symbolPicture(icon, QStringLiteral("photo"), 12, theme::SystemColors::tertiaryLabel);
    auto* text = OutputTone::label(QStringLiteral("Image failed to load"), theme::TextStyles::systemFont(10),
                                   theme::SystemColors::tertiaryLabel, row);
    auto* open = new QPushButton(QStringLiteral("Open URL"), row);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setFont(theme::TextStyles::systemFont(10));
    // The style sheet pins the button's palette: it follows the application's.
    theme::ThemeBinding::bindApplication(open, [open] {
        open->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                .arg(theme::MacDesignTokens::blueText().resolve(QApplication::palette()).name()));
    });
    // The lambda holds its own copy of `url`, since the reference passed in may be gone by the
    // time of a click. With `row` as context, the connection ends when the row is destroyed.
    QObject::connect(open, &QPushButton::clicked, row,
                     [row, url] { OutputActions::openInBrowser(url, row); });
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addWidget(open);
    layout->addStretch();
    return row;
}

} // namespace

MarkdownImageBlock::MarkdownImageBlock(RemoteImageLoader& loader, const QString& alt, const QString& url,
                                       QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (std::optional<QUrl> parsed = core::OutputUrl::parse(url)) {
        m_image = new RemoteImageView(loader, this);
        m_image->setScaling(RemoteImageView::Scaling::fit);
        m_image->setMaximumImageHeight(480);
        m_image->setCornerRadius(8);
        m_image->setLoadingFill(gray(0.06));
        m_image->setUrl(parsed);
        m_image->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Has to exist before the connection below is made, because showPhase() uses both widgets
        // without a null check.
        m_failure = makeFailureRow(url, this);
        column->addWidget(m_image);
        column->addWidget(m_failure);
        connect(m_image, &RemoteImageView::phaseChanged, this, &MarkdownImageBlock::showPhase);
        // Sets the first state by hand: the signal is connected after setUrl(), so a phase already
        // reached there would be missed, and until the next change the failure row would show
        // along with the image.
        showPhase();
    }
    // Outside the URL check, so the alt text shows as the caption whether the image loads, fails
    // or has no usable URL.
    if (!alt.isEmpty()) {
        QFont font = theme::TextStyles::systemFont(11);
        font.setItalic(true);
        auto* caption = OutputTone::label(alt, font, theme::SystemColors::tertiaryLabel, this);
        caption->setWordWrap(true);
        column->addWidget(caption);
    }
}

// Any phase other than failed keeps the image view visible, loading included, and leaving the
// failed phase brings it back. The layout gives a hidden widget no room, so the two share one
// place.
void MarkdownImageBlock::showPhase() {
    const bool failed = m_image->phase() == RemoteImageLoader::Phase::failed;
    m_image->setVisible(!failed);
    m_failure->setVisible(failed);
}

} // namespace cadrel::app
