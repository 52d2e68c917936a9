/*
 * Builds the picker dialog and ties its search field, list and confirm button to one model and one
 * selection. Text typed in the field goes through setQuery() to the model, whose reset makes
 * showRowsOrMessage() swap the list for a message when no row is left. Clicks and keys on a row go
 * through toggle(), which changes the selection and then refreshes the badges and the button.
 * confirm() passes the chosen order to the callback at most once and closes the dialog.
 */
#include "app/stitches/StitchPromptPicker.h"

#include "app/stitches/StitchPickerDelegate.h"
#include "app/stitches/StitchPickerModel.h"
#include "app/stitches/StitchStyle.h"
#include "theme/DialogReturnKey.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cadrel::app {

// m_selection is declared before m_model and so is built first; the model keeps a reference to it.
// The model filters in its own constructor, before modelReset is connected here, which is why the
// first showRowsOrMessage() is a direct call at the end.
StitchPromptPicker::StitchPromptPicker(LibraryIndex& index, QSet<qint64> alreadyIncluded,
                                       const QString& title, ConfirmLabel confirmLabel, OnConfirm onConfirm,
                                       QWidget* parent)
    : QDialog(parent), m_selection(std::move(alreadyIncluded)), m_confirmLabel(std::move(confirmLabel)),
      m_onConfirm(std::move(onConfirm)), m_model(new StitchPickerModel(index, m_selection, this)) {
    theme::DialogReturnKey::guard(this);
    setObjectName(QStringLiteral("StitchPromptPicker"));
    setWindowTitle(title);
    setFixedSize(520, 540);
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("surface"));
    // The layout belongs to the styled body, not to the dialog; widgets are created under the body
    // so that its style sheet reaches them.
    QWidget* body = layout->parentWidget();

    layout->addLayout(StitchStyle::sheetHeader(this, body, title));
    layout->addWidget(StitchStyle::rule(body));

    auto* searchBox = new QWidget(body);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 6, 12, 6);
    searchRow->setSpacing(6);
    searchRow->addWidget(
        StitchStyle::plainLabel(QStringLiteral("\u2315"), QStringLiteral("tertiary"), searchBox));
    m_search = new theme::LongLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search prompts by title or tag\u2026"));
    connect(m_search, &QLineEdit::textChanged, this, &StitchPromptPicker::setQuery);
    searchRow->addWidget(m_search, 1);
    auto* searchWrap = new QVBoxLayout;
    searchWrap->setContentsMargins(16, 8, 16, 8);
    searchWrap->addWidget(searchBox);
    layout->addLayout(searchWrap);
    layout->addWidget(StitchStyle::rule(body));

    m_listArea = new QStackedWidget(body);
    m_list = new QListView(m_listArea);
    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new StitchPickerDelegate(m_list));
    // Lets the view measure one row and reuse its size, which holds because the delegate gives
    // each row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The view's own selection is off since m_selection holds the choice; the current row still
    // moves with the arrow keys and feeds eventFilter().
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list area's 4-point inset above and below (each row keeps half its 2-point gap).
    m_list->setContentsMargins(0, 4 - StitchPickerDelegate::rowGap / 2, 0,
                               4 - StitchPickerDelegate::rowGap / 2);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& at) { toggle(at.data(StitchPickerModel::idRole).toLongLong()); });
    m_empty = StitchStyle::plainLabel(QString(), QStringLiteral("secondary"), m_listArea);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_listArea->addWidget(m_list);
    m_listArea->addWidget(m_empty);
    layout->addWidget(m_listArea, 1);
    layout->addWidget(StitchStyle::rule(body));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addStretch(1);
    footer->addWidget(StitchStyle::cancelButton(this, body));
    m_confirm = new QPushButton(body);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    connect(m_confirm, &QPushButton::clicked, this, &StitchPromptPicker::confirm);
    footer->addWidget(m_confirm);
    layout->addLayout(footer);

    StitchStyle::onConfirmKeys(this, [this] { confirm(); });

    connect(m_model, &QAbstractItemModel::modelReset, this, &StitchPromptPicker::showRowsOrMessage);
    showRowsOrMessage();
    refreshSelection();
}

StitchPromptPicker* StitchPromptPicker::present(LibraryIndex& index, QSet<qint64> alreadyIncluded,
                                                const QString& title, ConfirmLabel confirmLabel,
                                                OnConfirm onConfirm, QWidget* parent) {
    // window() goes from a child widget to its top-level window, which is what the window-modal
    // picker blocks. open() returns at once, so the result arrives through onConfirm, and the
    // returned pointer must not be used once the picker has closed.
    auto* picker = new StitchPromptPicker(index, std::move(alreadyIncluded), title, std::move(confirmLabel),
                                          std::move(onConfirm), parent ? parent->window() : nullptr);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
    return picker;
}

void StitchPromptPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_search->setFocus();
}

void StitchPromptPicker::setQuery(const QString& query) {
    // setText() emits textChanged, which calls this method again with the field's text; there
    // field and query agree, so the recursion stops after one step.
    if (m_search->text() != query)
        m_search->setText(query);
    m_model->setQuery(query);
}

void StitchPromptPicker::showRowsOrMessage() {
    const bool empty = m_model->rowCount() == 0;
    // No rows can mean a bare library or a search without hits; libraryEmpty() tells them apart.
    m_empty->setText(empty ? (m_model->libraryEmpty()
                                  ? QStringLiteral("Create at least one prompt before stitching.")
                                  : QStringLiteral("No prompts match that search."))
                           : QString());
    m_listArea->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
}

void StitchPromptPicker::toggle(qint64 id) {
    // An included id leaves the selection as it was, and the refresh then changes nothing visible.
    m_selection.toggle(id);
    refreshSelection();
}

QString StitchPromptPicker::badgeText(qint64 id) const {
    return m_model->badgeText(id);
}

void StitchPromptPicker::refreshSelection() {
    m_model->selectionChanged();
    const int count = int(m_selection.order().size());
    m_confirm->setText(m_confirmLabel ? m_confirmLabel(count) : QString());
    // With nothing chosen the button is off; confirm() tests this again because Ctrl+Return
    // reaches it without the button.
    m_confirm->setEnabled(count > 0);
}

void StitchPromptPicker::confirm() {
    // One choice, one write: a second click or Ctrl+Return arriving before the picker has closed
    // would create the stitch again.
    if (m_selection.order().isEmpty() || m_confirmed)
        return;
    // Set before the callback runs, so a callback that leads back into confirm() is stopped too.
    m_confirmed = true;
    const QList<qint64> order = m_selection.order();
    if (m_onConfirm)
        m_onConfirm(order);
    accept();
}

QList<qint64> StitchPromptPicker::visibleIds() const {
    return m_model->ids();
}

QString StitchPromptPicker::emptyMessage() const {
    return m_empty->text();
}

bool StitchPromptPicker::eventFilter(QObject* watched, QEvent* event) {
    // Space or Return on the focused row chooses it, as a click does.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_list->currentIndex();
        // A held modifier fails the test, so Ctrl+Return, the confirm shortcut, does not choose a
        // row. Returning true keeps the list from handling the key as well.
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && current.isValid()) {
            toggle(current.data(StitchPickerModel::idRole).toLongLong());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace cadrel::app
