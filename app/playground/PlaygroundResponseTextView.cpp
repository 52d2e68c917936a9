#include "app/playground/PlaygroundResponseTextView.h"

#include "app/outputs/CodeBlockView.h"
#include "app/outputs/MarkdownOutputView.h"
#include "theme/LongTextEdit.h"
#include "theme/TextStyles.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace cadrel::app {

PlaygroundResponseTextView::PlaygroundResponseTextView(OutputsServices outputs, QWidget* parent)
    : QWidget(parent), m_outputs(outputs), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("PlaygroundResponseTextView"));
    m_layout->setContentsMargins(14, 14, 14, 14);
}

PlaygroundResponseTextView::Kind PlaygroundResponseTextView::kindOf(core::OutputType type) {
    switch (type) {
    case core::OutputType::markdown:
        return Kind::markdown;
    case core::OutputType::json:
        return Kind::json;
    case core::OutputType::code:
        return Kind::code;
    default:
        return Kind::plain;
    }
}

void PlaygroundResponseTextView::build(Kind kind) {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    m_plain = nullptr;
    m_markdown = nullptr;
    m_code = nullptr;
    m_kind = kind;
    switch (kind) {
    case Kind::markdown:
        // The response pane scrolls as a whole, so the Markdown is as tall as its content.
        m_markdown = new MarkdownOutputView(m_outputs.images, MarkdownOutputView::Scrolling::none, this);
        m_layout->addWidget(m_markdown);
        // As tall as its blocks; the room below stays empty rather than spread between them.
        m_layout->addStretch(1);
        break;
    case Kind::json:
    case Kind::code:
        m_code = new CodeBlockView(kind == Kind::json ? QStringLiteral("json") : QStringLiteral("plaintext"),
                                   QString(), this);
        m_layout->addWidget(m_code);
        m_layout->addStretch(1);
        break;
    case Kind::plain:
        // A model may answer with one word that never ends: the view cuts long lines for display
        // only, so taking in each part of the stream costs what the part adds.
        m_plain = new theme::LongTextEdit(this);
        m_plain->setObjectName(QStringLiteral("responseText"));
        m_plain->setReadOnly(true);
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_plain->setFont(theme::TextStyles::systemFont(13));
        m_plain->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        m_layout->addWidget(m_plain);
        break;
    }
}

void PlaygroundResponseTextView::show(core::OutputType type, const QString& text) {
    const Kind kind = kindOf(type);
    if (m_kind != kind) {
        build(kind);
        m_text.clear();
    }
    if (m_text == text)
        return;
    const bool grew = !m_text.isEmpty() && text.startsWith(m_text);
    const qsizetype shown = m_text.size();
    m_text = text;
    if (m_markdown)
        m_markdown->setText(text);
    else if (m_code)
        m_code->setCode(kind == Kind::json ? QStringLiteral("json") : QStringLiteral("plaintext"), text);
    else if (grew)
        appendPlain(QStringView(text).mid(shown));
    else
        m_plain->setText(text);
}

void PlaygroundResponseTextView::appendPlain(QStringView tail) {
    // Streaming appends: only the new tail goes in (the shown text is never read back), without
    // disturbing the reader's selection.
    m_plain->appendText(tail.toString());
}

} // namespace cadrel::app
