#pragma once

#include <QColor>
#include <QList>
#include <QSyntaxHighlighter>

#include <functional>

namespace cadrel::app {

// Marks every {{variable}} placeholder of a body: indigo text (the indigo's text shade, which reads on
// the fill in light and dark), a faint indigo fill, semibold.
// A placeholder may run over line breaks, so the placeholders are found over the whole text on
// each change and every line shows its part of them; Qt re-runs the lines that changed, and the
// lines of a placeholder that the change made or broke elsewhere are re-run too.
class VariableHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit VariableHighlighter(QTextDocument* document);

    void setColor(const QColor& text);
    // Runs `load`, which puts `text` in the document, leaving every line unmarked: a long text is
    // loaded first and its lines marked afterwards where they are seen (rehighlightBlock). Neither
    // Qt's pass over every changed line nor a read of the whole document back runs meanwhile.
    void loadUnmarked(const QString& text, const std::function<void()>& load);

    struct Range {
        int start = 0;
        int end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // The placeholders of a text, in order: whole matches, braces included.
    static QList<Range> placeholders(const QString& text);

protected:
    void highlightBlock(const QString& text) override;

private:
    void textChanging(int from, int removed, int added);
    void remarkMovedPlaceholders();
    void rehighlightRange(const Range& range);

    void follow(QTextDocument* document);

    QColor m_color;
    QList<Range> m_ranges;
    // The placeholders before the last change, in the positions of the changed text.
    QList<Range> m_before;
    // Where the last change put its text.
    Range m_changed;
};

} // namespace cadrel::app
