#include "app/playground/PlaygroundResponseTextView.h"

#include "theme/TextStyles.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace cadrel::app {

PlaygroundResponseTextView::PlaygroundResponseTextView(QWidget* parent)
    : QWidget(parent), m_text(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("PlaygroundResponseTextView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(m_text);
    m_text->setObjectName(QStringLiteral("responseText"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
}

void PlaygroundResponseTextView::show(core::OutputType type, const QString& text) {
    const bool code = type == core::OutputType::json || type == core::OutputType::code;
    m_text->setFont(theme::TextStyles::systemFont(13, QFont::Normal, code));
    if (m_text->toPlainText() == text)
        return;
    // Streaming appends: keep the reader's scroll position and selection by appending the new tail.
    const QString shown = m_text->toPlainText();
    if (!shown.isEmpty() && text.startsWith(shown)) {
        QTextCursor cursor(m_text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.mid(shown.size()));
    } else {
        m_text->setPlainText(text);
    }
}

QString PlaygroundResponseTextView::text() const {
    return m_text->toPlainText();
}

} // namespace cadrel::app
