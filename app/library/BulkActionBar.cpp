/*
 * Shows the bulk-mode bar from LibraryWindowState and sends its clicks to the controller. Apart
 * from fitting the count to the width, the widgets decide nothing themselves: a click calls the
 * controller or changes the state, the state's changed signal runs refresh(), and refresh()
 * rewrites texts, enabled buttons and the popover from the state. Whether the popover is open and
 * what its field holds therefore live in the state, and closing it by any route has to clear the
 * state's flag.
 */
#include "app/library/BulkActionBar.h"

#include "app/library-model/LibrarySearch.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryTexts.h"
#include "app/library/LibraryWindowController.h"
#include "theme/LongLineEdit.h"
#include "theme/SymbolImage.h"
#include "theme/WholeLineText.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace cadrel::app {

BulkActionBar::BulkActionBar(LibraryWindowController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_count(new QLabel(this)),
      m_archive(new QPushButton(theme::SymbolImage::icon("archivebox"), QString(), this)),
      m_addTag(new QPushButton(theme::SymbolImage::icon("tag"), QStringLiteral("Add Tag"), this)),
      m_trash(new QPushButton(theme::SymbolImage::icon("trash"), QStringLiteral("Move to Trash"), this)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 8, 12, 8);
    m_column->setSpacing(6);
    m_row = new QHBoxLayout;
    m_row->setSpacing(12);
    QFont f = m_count->font();
    f.setWeight(QFont::DemiBold);
    m_count->setFont(f);
    m_row->addWidget(m_count);
    m_row->addStretch();
    m_row->addWidget(m_archive);
    m_row->addWidget(m_addTag);
    m_row->addWidget(m_trash);
    m_column->addLayout(m_row);
    // Must come before the first refresh(), which uses the heading, field and Add button made here
    // without null checks.
    buildPopover();

    connect(m_archive, &QPushButton::clicked, this, [this] { m_controller->bulkToggleArchived(); });
    connect(m_addTag, &QPushButton::clicked, this,
            [this] { m_controller->state().setShowingBulkTagPopover(true); });
    connect(m_trash, &QPushButton::clicked, this, [this] { m_controller->bulkMoveToTrash(); });
    connect(&m_controller->state(), &LibraryWindowState::changed, this, &BulkActionBar::refresh);
    refresh();
}

void BulkActionBar::buildPopover() {
    m_popover = new QWidget(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("bulkTagPopover"));
    // A popup closes itself on a click outside, without going through the state; the filter is how
    // eventFilter() learns of it.
    m_popover->installEventFilter(this);
    auto* v = new QVBoxLayout(m_popover);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    m_heading = new QLabel(m_popover);
    v->addWidget(m_heading);
    m_field = new theme::LongLineEdit(m_popover);
    m_field->setPlaceholderText(QStringLiteral("tag"));
    m_field->setFixedWidth(220);
    v->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_popover);
    // Escape acts as Cancel, so it empties the draft as well as closing.
    cancel->setShortcut(Qt::Key_Escape);
    m_add = new QPushButton(QStringLiteral("Add"), m_popover);
    m_add->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    v->addLayout(buttons);

    // The lambdas below hold this reference to the controller's own state object, not to a local,
    // so the state has to outlive the popover.
    LibraryWindowState& state = m_controller->state();
    // textEdited fires for the user's typing only, so text that refresh() puts into the field does
    // not come back here as an edit.
    connect(m_field, &QLineEdit::textEdited, this,
            [&state](const QString& text) { state.setBulkTagDraft(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_controller->bulkAddTag(); });
    connect(m_add, &QPushButton::clicked, this, [this] { m_controller->bulkAddTag(); });
    connect(cancel, &QPushButton::clicked, this, [&state] {
        state.setBulkTagDraft(QString());
        state.setShowingBulkTagPopover(false);
    });
}

void BulkActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCount();
}

// A list column too narrow for the count and the three buttons on one line (1024 px wide windows)
// puts the count on a line of its own above them, rather than squeezing the buttons' titles.
void BulkActionBar::placeCount() {
    const QMargins margins = m_column->contentsMargins();
    // Width needed on one line, from size hints alone, so the answer does not depend on where the
    // count stands now and the two layouts cannot alternate at one width. With a count of 100 and
    // buttons of 90, 80 and 120 it is 24 + 100 + 24, then 102 + 92 + 132 for the buttons: 474.
    int oneLine = margins.left() + margins.right() + m_count->sizeHint().width() + 2 * m_row->spacing();
    for (const QPushButton* button : {m_archive, m_addTag, m_trash})
        oneLine += button->sizeHint().width() + m_row->spacing();
    // indexOf() looks at the column's direct items only, so a count inside the nested row gives
    // -1.
    const bool countAbove = m_column->indexOf(m_count) >= 0;
    if (width() < oneLine && !countAbove) {
        m_row->removeWidget(m_count);
        m_column->insertWidget(0, m_count);
    } else if (width() >= oneLine && countAbove) {
        m_column->removeWidget(m_count);
        // Index 0 puts the count back before the stretch, which keeps the buttons to the right.
        m_row->insertWidget(0, m_count);
    }
}

bool BulkActionBar::eventFilter(QObject* watched, QEvent* event) {
    // Dismissed by a click outside: closed, the draft kept for next time.
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_controller->state().setShowingBulkTagPopover(false);
    return QWidget::eventFilter(watched, event);
}

void BulkActionBar::refresh() {
    LibraryWindowState& state = m_controller->state();
    const QList<core::CachedPromptPtr> selected = state.bulkSelectedPrompts();
    m_count->setText(LibraryTexts::bulkSelected(selected.size()));
    m_archive->setText(LibraryTexts::bulkArchiveTitle(selected));
    // After both texts are set, since they change the size hints and a new text alone brings no
    // resize event.
    placeCount();
    for (QPushButton* b : {m_archive, m_addTag})
        b->setEnabled(!selected.isEmpty());
    // In Recently Deleted the selected prompts are in the trash already: greyed, with the reason.
    const bool allTrashed =
        !selected.isEmpty() && std::all_of(selected.cbegin(), selected.cend(),
                                           [](const core::CachedPromptPtr& p) { return p->isSoftDeleted(); });
    // One prompt not yet in the trash is enough: three selected with two trashed keeps the button
    // enabled. The empty test is needed because all_of is true for an empty list.
    m_trash->setEnabled(!selected.isEmpty() && !allTrashed);
    m_trash->setToolTip(allTrashed ? LibraryTexts::bulkAlreadyTrashed(selected.size()) : QString());

    m_heading->setText(LibraryTexts::bulkTagHeading(selected.size()));
    // While the user types, the draft already equals the field, so the text is left alone and the
    // cursor stays put.
    if (m_field->text() != state.bulkTagDraft())
        theme::WholeLineText::set(m_field, state.bulkTagDraft());
    m_add->setEnabled(!LibrarySearch::trimmedHorizontal(state.bulkTagDraft()).isEmpty());
    // Opens only on a visible bar; if the bar is hidden the flag stays set, and a later refresh()
    // can open it.
    if (state.showingBulkTagPopover() && !m_popover->isVisible() && isVisible()) {
        m_popover->adjustSize();
        // Left edges line up and the popover ends 4 px above Add Tag: a height of 140 gives y =
        // -144 from the button's top.
        m_popover->move(m_addTag->mapToGlobal(QPoint(0, -m_popover->sizeHint().height() - 4)));
        m_popover->show();
        m_field->setFocus();
    } else if (!state.showingBulkTagPopover() && m_popover->isVisible()) {
        // This hide also reaches eventFilter(), which clears a flag that is already false here.
        m_popover->hide();
    }
}

} // namespace cadrel::app
