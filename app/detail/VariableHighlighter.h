#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

namespace cadrel::app {

// Marks every {{variable}} placeholder of a body: indigo text, a faint indigo fill, semibold.
// Qt re-runs it only for the lines whose text changed; a font size change re-runs it once.
class VariableHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit VariableHighlighter(QTextDocument* document);

    void setColor(const QColor& indigo);

protected:
    void highlightBlock(const QString& text) override;

private:
    QColor m_color;
};

} // namespace cadrel::app
