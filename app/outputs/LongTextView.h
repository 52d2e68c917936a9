#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

namespace cadrel::app {

// Read-only unwrapped text in one monospaced font that lays out nothing: it keeps the text (shared,
// not copied) and where each line starts, and paints only the lines and columns in view, so a text
// of many megabytes shows at once and costs little more than itself in memory. Text can be selected
// with the mouse and copied (Ctrl+C, the context menu); Ctrl+A selects all of it.
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMargin = 12;
    static constexpr int kTabWidth = 4;

    explicit LongTextView(QWidget* parent = nullptr);

    // Shows the first `length` characters of `text` (all of it when negative).
    void setText(const QString& text, qsizetype length = -1);
    QString text() const { return QStringView(m_text).left(m_length).toString(); }
    qsizetype lineCount() const { return m_starts.size(); }
    // The line shown at the top of the view.
    qsizetype firstVisibleLine() const;
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // Height of all its lines with the margins: a panel is at most this tall.
    int contentHeight() const;
    int lineHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringView line(qsizetype index) const;
    qsizetype positionAt(const QPoint& point) const;
    int charWidth() const;
    void updateScrollBars();

    QString m_text;
    qsizetype m_length = 0;
    QList<qsizetype> m_starts{0};
    qsizetype m_longest = 0;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
};

} // namespace cadrel::app
