/*
 * Shows plain text in a padded card, refilling the text view only when the new text is empty or
 * differs from what that view already holds.
 */
#include "app/outputs/TextCard.h"

#include "app/outputs/AutoHeightTextView.h"
#include "theme/SoftBreaks.h"
#include "theme/TextStyles.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace cadrel::app {

TextCard::TextCard(const QString& text, int padding, QWidget* parent)
    : OutputCard(8, parent), m_text(new AutoHeightTextView(this)) {
    m_text->setFont(theme::TextStyles::systemFont(13));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(m_text);
    setText(text);
}

void TextCard::setText(const QString& text) {
    // Empty text is let through even when nothing changes, so the constructor's first call still
    // fills and formats the document.
    if (text == this->text() && !text.isEmpty())
        return;
    m_text->showContent(
        [&](QTextDocument& content) {
            theme::SoftBreaks::setPlainText(&content, text);
            // Three points of extra space between lines.
            QTextCursor cursor(&content);
            // The spacing is merged after the text is in, since it applies to the blocks the
            // cursor selects at that moment.
            cursor.select(QTextCursor::Document);
            QTextBlockFormat format;
            format.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
            cursor.mergeBlockFormat(format);
        },
        AutoHeightTextView::Content::plainText);
}

QString TextCard::text() const {
    return m_text->text();
}

} // namespace cadrel::app
