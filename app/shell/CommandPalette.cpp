/*
 * Shows a fixed-size dialog in which typed text narrows a list of commands and prompts, and a key
 * or a click runs one of them. Typing goes to the model as a query, and the model answers with
 * signals that rebuild the rows or move the highlight. Changes in the index take the same path, as
 * a fresh set of prompts. The model owns the selected index, and the list widget only mirrors it,
 * so its row numbers must match the model's item positions.
 */
#include "app/shell/CommandPalette.h"

#include "app/common/LibraryIndex.h"
#include "app/shell/CommandPaletteRowDelegate.h"
#include "theme/DialogReturnKey.h"
#include "theme/Hairline.h"
#include "theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace cadrel::app {

CommandPalette::CommandPalette(LibraryIndex& index, Services services, QWidget* parent)
    : QDialog(parent), m_index(index),
      m_model(new CommandPaletteModel(
          {services.syncNow, services.signOut, services.copyPrompt, [this] { close(); }}, this)),
      m_search(new theme::LongLineEdit(this)), m_list(new QListWidget(this)) {
    theme::DialogReturnKey::guard(this);
    setObjectName("CommandPalette");
    setWindowTitle("Command Palette");
    setFixedSize(540, 400);
    // Closing deletes the dialog through the event loop, not on the spot, so the model, its child,
    // can still run the chosen command after its dismiss action has called close().
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 12);
    searchRow->setSpacing(8);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(theme::SymbolImage::icon("command").pixmap(16, 16));
    searchRow->addWidget(glyph);
    m_search->setPlaceholderText(QString::fromUtf8("Type a command or prompt name\u2026"));
    m_search->setFrame(false);
    QFont searchFont = m_search->font();
    searchFont.setPixelSize(16);
    m_search->setFont(searchFont);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(new theme::Hairline(this));
    m_list->setFrameShape(QFrame::NoFrame);
    // Keyboard focus stays in the search field even after a click on a row, so the event filter
    // keeps receiving the arrow keys.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setIconSize({16, 16});
    m_list->setItemDelegate(new CommandPaletteRowDelegate(m_list));
    layout->addWidget(m_list);

    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, m_model, &CommandPaletteModel::setQuery);
    connect(m_model, &CommandPaletteModel::itemsChanged, this, &CommandPalette::rebuildRows);
    connect(m_model, &CommandPaletteModel::selectedIndexChanged, this, &CommandPalette::showSelection);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_model->activate(m_list->row(item)); });
    // The index tells of a burst of saves (a pull) at most a few times a second.
    connect(&m_index, &LibraryIndex::promptsChanged, this,
            [this] { m_model->setPrompts(livePrompts(m_index)); });
    // Comes after the connections because the rows are first built by the itemsChanged signal this
    // call emits.
    m_model->setPrompts(livePrompts(m_index));
    m_search->setFocus();
}

QList<CommandPaletteModel::Prompt> CommandPalette::livePrompts(LibraryIndex& index) {
    QList<CommandPaletteModel::Prompt> prompts;
    index.awaitFoldedTexts();
    const QList<IndexedPrompt>& rows = index.allRows();
    prompts.reserve(rows.size());
    for (const IndexedPrompt& row : rows) {
        const core::CachedPrompt& prompt = *row.prompt;
        const FoldedText& folded = row.entry->folded;
        // Read in place: the palette's prompts keep the index's buffer alive.
        // The palette's own copy of each body: the prompts keep theirs out of memory.
        prompts.append({prompt.id(), prompt.title(), prompt.promptDescription(),
                        QString::fromUtf8(prompt.promptTextUtf8()), prompt.outputType(),
                        QByteArray::fromRawData(folded.title().data(), folded.title().size()),
                        QByteArray::fromRawData(folded.text().data(), folded.text().size()), folded.chunk});
    }
    return prompts;
}

void CommandPalette::rebuildRows() {
    m_list->clear();
    for (const CommandPaletteModel::Item& entry : m_model->items()) {
        auto* row = new QListWidgetItem(theme::SymbolImage::icon(entry.icon), entry.title, m_list);
        row->setData(Qt::UserRole, entry.id);
        row->setData(CommandPaletteRowDelegate::subtitleRole, entry.subtitle.value_or(QString()));
    }
    // Clearing the list dropped the highlight, and the model emits no selectedIndexChanged when
    // the index stays the same, for example 0 before and after a new query.
    showSelection();
}

void CommandPalette::showSelection() {
    const int index = m_model->selectedIndex();
    // The model announces new items before it corrects its selection. With row 5 selected and 3
    // items left, the first call skips here, then the model moves to 2 and calls again. An empty
    // list has index 0 and count 0, so nothing is highlighted.
    if (index < m_list->count()) {
        m_list->setCurrentRow(index);
        m_list->scrollToItem(m_list->item(index));
    }
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    using Key = CommandPaletteModel::Key;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape:
        // handleKey returns true for each key, even on an empty list, so neither the line edit nor
        // the dialog handles it as well.
        return m_model->handleKey(Key::escape);
    case Qt::Key_Up:
        return m_model->handleKey(Key::up);
    case Qt::Key_Down:
        return m_model->handleKey(Key::down);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return m_model->handleKey(Key::returnKey);
    default:
        // Other keys go on to the line edit, whose textChanged then updates the query.
        return false;
    }
}

} // namespace cadrel::app
