#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

namespace cadrel::app {

// Marks every {{variable}} placeholder of a body: indigo text, a faint indigo fill, semibold.
// Qt re-runs it only for the lines whose text changed; a font size change re-runs it once.
// A placeholder is marked within one line.
class VariableHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit VariableHighlighter(QTextDocument* document);

    void setColor(const QColor& indigo);
    // While off, lines pass unmarked (a long text is loaded first and marked afterwards).
    void setMarking(bool on) { m_marking = on; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QColor m_color;
    bool m_marking = true;
};

} // namespace cadrel::app
