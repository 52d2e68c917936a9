/*
 * Shows one prompt, looked up again by id each time the store reports a change. No record is held
 * between refreshes, so a prompt that arrives later fills the window and one that leaves the store
 * returns it to the loading text.
 */
#include "app/shell/PromptDetailPlaceholder.h"

#include "app/shell/WindowCoordinator.h"
#include "core/store/LibraryStore.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace cadrel::app {

PromptDetailPlaceholder::PromptDetailPlaceholder(core::LibraryStore* store, qint64 promptId, QWidget* parent)
    : QWidget(parent), m_store(store), m_promptId(promptId), m_title(new QLabel(this)),
      m_text(new QPlainTextEdit(this)) {
    setObjectName("PromptDetailWindow");
    setWindowTitle("Prompt");
    // Closing deletes the window, so it must be created with new, and a kept pointer dangles after
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowCoordinator::markWindow(this, WindowCoordinator::promptDetailWindowId);
    setMinimumSize(minimumContentSize);
    auto* layout = new QVBoxLayout(this);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_text->setReadOnly(true);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    connect(store, &core::LibraryStore::changed, this, &PromptDetailPlaceholder::refresh);
    refresh();
}

void PromptDetailPlaceholder::refresh() {
    const core::CachedPromptPtr prompt = m_store->prompt(m_promptId);
    if (!prompt) {
        m_title->setText(QString::fromUtf8("Loading\u2026"));
        m_text->clear();
        return;
    }
    m_title->setText(prompt->title().isEmpty() ? QStringLiteral("Untitled") : prompt->title());
    // setPlainText() resets cursor, selection and scroll position, so unrelated store changes must
    // not trigger it.
    if (m_text->toPlainText() != prompt->promptText())
        m_text->setPlainText(prompt->promptText());
}

} // namespace cadrel::app
