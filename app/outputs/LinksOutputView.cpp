/*
 * Builds a header, the card grid and the button that reveals the remaining links, and keeps them
 * in step. The constructor gives the grid its first batch; a click on the button then runs
 * addSlice, which restarts a timer until the grid's count reaches that of the list. Copying works
 * from the stored list and not from the cards, so it does not depend on how many are shown. The
 * copy button's look hangs on the state held by m_confirmation, and showCopied redraws it when
 * that state or the theme changes.
 */
#include "app/outputs/LinksOutputView.h"

#include "app/outputs/CopyConfirmation.h"
#include "app/outputs/LinkCardGrid.h"
#include "app/outputs/OutputActions.h"
#include "app/outputs/OutputTone.h"
#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

LinksOutputView::LinksOutputView(RemoteImageLoader& loader, const core::LinkList& links, QWidget* parent)
    : QWidget(parent), m_links(links),
      m_count(OutputTone::label(countText(links.size()), theme::TextStyles::systemFont(11, QFont::Medium),
                                theme::SystemColors::secondaryLabel, this)),
      m_copyAll(new QToolButton(this)), m_confirmation(new CopyConfirmation(this)),
      m_grid(new LinkCardGrid(loader, links, this)), m_showAll(new QPushButton(this)),
      m_more(new QTimer(this)) {
    m_copyAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copyAll->setAutoRaise(true);
    m_copyAll->setCursor(Qt::PointingHandCursor);
    m_copyAll->setFont(theme::TextStyles::systemFont(11));
    m_copyAll->setIconSize(QSize(11, 11));
    connect(m_copyAll, &QToolButton::clicked, this, &LinksOutputView::copyAll);
    connect(m_confirmation, &CopyConfirmation::copiedChanged, this, &LinksOutputView::showCopied);
    // The icon and the style sheet hold colors already resolved, so a theme change has to set them
    // anew, for the state the button is in at that time.
    theme::ThemeBinding::bind(this, [this] { showCopied(isCopiedAll()); });

    auto* header = new QHBoxLayout;
    header->addWidget(m_count);
    header->addStretch();
    header->addWidget(m_copyAll);

    m_grid->setShownCount(kShownCards);

    // One shot of zero milliseconds: each slice returns to the event loop, so input and painting
    // get a turn before the next one.
    m_more->setSingleShot(true);
    m_more->setInterval(0);
    connect(m_more, &QTimer::timeout, this, &LinksOutputView::addSlice);
    m_showAll->setText(QStringLiteral("Show all %L1 links").arg(links.size()));
    m_showAll->setCursor(Qt::PointingHandCursor);
    m_showAll->setVisible(shownCount() < links.size());
    connect(m_showAll, &QPushButton::clicked, this, &LinksOutputView::showAll);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(header);
    column->addWidget(m_grid);
    column->addWidget(m_showAll, 0, Qt::AlignHCenter);
}

qsizetype LinksOutputView::shownCount() const {
    return m_grid->shownCount();
}

void LinksOutputView::showAll() {
    m_showAll->hide();
    addSlice();
}

// With 1000 links the grid goes from 240 to 740; that is below 1000, so the timer starts, and the
// next run asks for 1240 and stops.
void LinksOutputView::addSlice() {
    m_grid->setShownCount(shownCount() + kSliceCards);
    if (shownCount() < m_links.size())
        m_more->start();
}

QString LinksOutputView::countText(qsizetype count) {
    // Zero takes the plural too: "0 links".
    return QString::number(count) + QStringLiteral(" link") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString LinksOutputView::countLabelText() const {
    return m_count->text();
}

bool LinksOutputView::isCopiedAll() const {
    return m_confirmation->isCopied();
}

void LinksOutputView::copyAll() {
    QStringList urls;
    urls.reserve(m_links.size());
    for (qsizetype i = 0; i < m_links.size(); ++i)
        urls.append(m_links.url(i));
    // The separator stands only between addresses, so no line break follows the last one.
    OutputActions::copyText(urls.join(QLatin1Char('\n')));
    m_confirmation->trigger();
}

// Resolved from this view's palette: on a change of appearance it is told first, before the button.
void LinksOutputView::showCopied(bool copied) {
    const QColor color = copied ? theme::MacDesignTokens::greenText().resolve(palette())
                                : theme::SystemColors::secondaryLabel(palette());
    m_copyAll->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy all"));
    const QString symbol = copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("doc.on.doc");
    m_copyAll->setIcon(
        QIcon(theme::SymbolImage::tinted(theme::SymbolImage::icon(symbol), 11, color, devicePixelRatioF())));
    // HexArgb writes the alpha as well, which the plain #RRGGBB form would drop.
    m_copyAll->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: %1; }")
                                 .arg(color.name(QColor::HexArgb)));
}

} // namespace cadrel::app
