/*
 * Builds a clickable card from its own copy of one history row and colours it by the model's
 * state. The row's texts, and which header parts are visible, are settled in the constructor;
 * refresh later reapplies only the marks and colours, so changed row data needs a new card. Clicks
 * go straight to the model, and the card shows their result once refresh runs again.
 */
#include "app/versions/VersionRowCard.h"

#include "app/versions/FilledButton.h"
#include "app/versions/TintedPill.h"
#include "app/versions/VersionStyle.h"
#include "theme/ElidedLabel.h"
#include "theme/LineLimitedLabel.h"
#include "theme/LongLineBreaks.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace cadrel::app {

namespace tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

VersionRowCard::VersionRowCard(VersionHistoryModel& model, const VersionHistoryModel::Row& row,
                               QWidget* parent)
    : QWidget(parent), m_model(model), m_row(row), m_badge(new TintedPill(row.badge)),
      m_latest(VersionStyle::plainLabel(tr("LATEST"), systemFont(9, QFont::DemiBold))),
      m_delta(new TintedPill(row.deltaLabel)), m_copy(new FilledButton),
      m_current(new TintedPill(tr("Current"))), m_restore(new FilledButton(tr("Restore"))),
      m_title(new theme::ElidedLabel(row.title)),
      m_note(new theme::LineLimitedLabel(
          row.note.isEmpty() ? tr("+ Add note") : theme::LongLineBreaks::withNewlines(row.note), 2)),
      m_date(VersionStyle::plainLabel(row.date.value_or(QString()), systemFont(11))) {
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    m_badge->setFont(systemFont(10, QFont::Bold));
    m_badge->setPadding({5, 1, 5, 1});
    m_badge->setCornerRadius(-1);
    header->addWidget(m_badge);
    QFont latestFont = m_latest->font();
    latestFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    m_latest->setFont(latestFont);
    m_latest->setVisible(row.latest);
    header->addWidget(m_latest);
    m_delta->setFont(systemFont(9, QFont::Medium));
    m_delta->setPadding({5, 1, 5, 1});
    m_delta->setCornerRadius(-1);
    // A row without a delta hides the pill altogether, so the colours refresh gives it don't
    // matter then.
    m_delta->setVisible(row.delta.has_value());
    header->addWidget(m_delta);
    header->addStretch(1);
    header->addSpacing(4);
    m_copy->setSquare(22);
    m_copy->setToolTip(tr("Copy this version's prompt"));
    header->addWidget(m_copy);
    m_current->setFont(systemFont(10, QFont::Medium));
    m_current->setPadding({7, 3, 7, 3});
    m_current->setCornerRadius(5);
    m_current->setVisible(row.latest);
    header->addWidget(m_current);
    m_restore->setFont(systemFont(10, QFont::Medium));
    m_restore->setPadding({7, 3, 7, 3});
    m_restore->setToolTip(tr("Restore this version"));
    // Restore and Current are opposites on row.latest, so exactly one of them shows: the latest
    // version has nothing to restore.
    m_restore->setVisible(!row.latest);
    header->addWidget(m_restore);
    // Attaching the header to the card's layout makes the card the parent, and so the owner, of
    // the widgets added to it above.
    layout->addLayout(header);

    // One line: a title wider than the card ends in "…" (the tooltip has it whole). An empty
    // title still takes its line.
    m_title->setFont(systemFont(13, QFont::Medium));
    // Ignored keeps the title's text width out of the layout, so a long title is cut to the card
    // instead of widening it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumHeight(QFontMetrics(m_title->font()).height());
    layout->addWidget(m_title);
    // Its first two lines, the second ending in "…" when there is more; a run with no blank
    // (a commit hash, a link) breaks anywhere rather than widening the card past its column.
    QFont noteFont = systemFont(11);
    noteFont.setItalic(true);
    m_note->setFont(noteFont);
    layout->addWidget(m_note);
    m_date->setVisible(row.date.has_value());
    layout->addWidget(m_date);

    // The lambdas take a copy of the id, because the row reference may no longer be valid when a
    // button is clicked. The model is held by reference and has to outlive the card.
    const qint64 id = row.id;
    connect(m_copy, &FilledButton::clicked, this, [&model, id] { model.copyVersionPrompt(id); });
    connect(m_restore, &FilledButton::clicked, this, [&model, id] { model.restore(id); });
    refresh();
}

bool VersionRowCard::isSelected() const {
    // With nothing selected the model's optional is empty, which equals no id, so the card counts
    // as unselected.
    return m_model.selectedVersionID() == m_row.id;
}

void VersionRowCard::refresh() {
    const bool first = m_row.latest;
    // Small green and red words take their colour's text shade, which reads on the tints.
    const QColor green = tokens::greenText().resolve(this);
    m_badge->setColors({first ? tokens::greenTint() : VersionStyle::gray(0.12),
                        first ? green : VersionStyle::secondary(this),
                        {}});
    VersionStyle::setTextColor(m_latest, green);
    // Growth starts at 1: a delta of 5 gives the green pill, while 0 and -3 both give the red one.
    const bool grew = m_row.delta.value_or(0) >= 1;
    m_delta->setColors({grew ? tokens::greenTint() : VersionStyle::red(this, 0.12),
                        grew ? green : theme::SystemColors::redText(theme::appearanceOf(this)),
                        {}});

    const bool copied = m_model.copiedVersionID() == m_row.id;
    m_copy->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_copy->setStyle({VersionStyle::gray(0.06), copied ? green : VersionStyle::secondary(this), {}, 0, 5});
    m_current->setColors({VersionStyle::gray(0.08), VersionStyle::tertiary(this), {}});
    const bool restoring = m_model.restoringVersionID() == m_row.id;
    m_restore->setText(restoring ? QStringLiteral("…") : tr("Restore"));
    // A restore of any version disables the button on this card too, though only the card of the
    // version being restored shows "…". This keeps a second restore from being started here while
    // one runs.
    m_restore->setEnabled(!m_model.restoringVersionID());
    m_restore->setStyle({tokens::greenTint(), green, {}, 0, 5});

    // Naming the active group keeps the title from taking the palette's inactive colour when the
    // card is refreshed in a window that isn't active.
    VersionStyle::setTextColor(m_title, palette().color(QPalette::Active, QPalette::WindowText));
    VersionStyle::setTextColor(m_note, m_row.note.isEmpty() ? VersionStyle::tertiary(this)
                                                            : tokens::blueText().resolve(this));
    VersionStyle::setTextColor(m_date, VersionStyle::tertiary(this));
    // The card stores no selected flag; paintEvent asks the model, so a changed selection shows
    // only after a repaint is requested here.
    update();
}

void VersionRowCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool selected = isSelected();
    // Selection changes the fill, the outline colour and the outline width, which goes from 0.5 to
    // 1.
    VersionStyle::paintRoundedBox(
        painter, rect(), 10,
        selected ? VersionStyle::withAlpha(tokens::blue(), 0.1) : tokens::surface().resolve(this),
        selected ? VersionStyle::withAlpha(tokens::blue(), 0.5) : tokens::hairline().resolve(this),
        selected ? 1.0 : 0.5);
}

// The texts' colours are resolved from this card's palette, so they follow a light/dark switch.
void VersionRowCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void VersionRowCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_model.select(m_row.id);
    // QWidget's handler ignores the press, so it also travels on to the parent widget.
    QWidget::mousePressEvent(event);
}

} // namespace cadrel::app
