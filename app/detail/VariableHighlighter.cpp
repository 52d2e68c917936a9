#include "app/detail/VariableHighlighter.h"

#include "theme/MacDesignTokens.h"

#include <QRegularExpression>

namespace cadrel::app {

VariableHighlighter::VariableHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document), m_color(theme::MacDesignTokens::indigo()) {}

void VariableHighlighter::setColor(const QColor& indigo) {
    if (indigo == m_color)
        return;
    m_color = indigo;
    rehighlight();
}

void VariableHighlighter::highlightBlock(const QString& text) {
    // Two opening braces, one or more characters other than "}", two closing braces.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([^}]+)\\}\\}"));
    if (!m_marking || !text.contains(QLatin1String("{{")))
        return;
    QTextCharFormat format;
    format.setForeground(m_color);
    QColor fill = m_color;
    fill.setAlphaF(0.14);
    format.setBackground(fill);
    format.setFontWeight(QFont::DemiBold);
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        setFormat(int(match.capturedStart()), int(match.capturedLength()), format);
    }
}

} // namespace cadrel::app
