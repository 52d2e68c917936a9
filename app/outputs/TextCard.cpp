#include "app/outputs/TextCard.h"

#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/OutputCardPainter.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace cadrel::app {

TextCard::TextCard(const QString& text, int padding, QWidget* parent)
    : QWidget(parent), m_text(new AutoHeightTextView(this)) {
    m_text->setFont(theme::TextStyles::systemFont(13));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(m_text);
    setText(text);
}

void TextCard::setText(const QString& text) {
    if (text == this->text() && !text.isEmpty())
        return;
    m_text->setPlainText(text);
    // Three points of extra space between lines.
    QTextCursor cursor(m_text->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
}

QString TextCard::text() const {
    return m_text->toPlainText();
}

void TextCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OutputCardPainter::paintCard(painter, this, QRectF(rect()), 8);
}

} // namespace cadrel::app
