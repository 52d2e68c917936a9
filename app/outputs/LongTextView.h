#pragma once

#include "core/output/LineIndex.h"

#include <QAbstractScrollArea>
#include <QString>

#include <algorithm>
#include <array>

namespace cadrel::app {

// Read-only unwrapped text that lays out nothing: it keeps the text in UTF-8 (shared, not copied,
// when given so) and a sparse index of its lines, and paints only the lines and columns in view,
// so a text of many megabytes shows at once and costs little more than itself in memory. Characters are
// placed by their measured widths (tabs go to the next stop, wide characters take their room). Text is
// selected with the mouse or the keyboard (arrows, Home/End, Page Up/Down, with Shift to extend;
// Ctrl+Home/End for the whole text) and copied (Ctrl+C, the context menu); Ctrl+A selects all.
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMargin = 12;
    static constexpr int kTabWidth = 4;

    explicit LongTextView(QWidget* parent = nullptr);

    // Shows the first `length` characters of `text` (all of it when negative).
    void setText(const QString& text, qsizetype length = -1);
    // Shows the first `length` bytes of a UTF-8 text (all of it when negative), keeping it shared.
    // `lines` is the index of `utf8` when it was built beforehand (off the UI thread); otherwise it
    // is built here.
    void setUtf8Text(const QByteArray& utf8, qsizetype length = -1, const core::LineIndex* lines = nullptr);
    QString text() const { return QString::fromUtf8(QByteArrayView(m_text).first(m_length)); }
    qsizetype lineCount() const { return m_lineCount; }
    // The line shown at the top of the view.
    qsizetype firstVisibleLine() const;
    QString selectedText() const;
    // Positions and lengths count the bytes of the UTF-8 text.
    qsizetype length() const { return m_length; }
    QString textBetween(qsizetype from, qsizetype to) const;
    qsizetype cursorPosition() const { return m_cursor; }
    bool hasSelection() const { return m_anchor != m_cursor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_cursor); }
    // Selects from `anchor` to `cursor` (nothing when they are the same) and shows the cursor.
    void select(qsizetype anchor, qsizetype cursor);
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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qsizetype lineStart(qsizetype index) const;
    qsizetype lineOf(qsizetype position) const;
    QByteArrayView lineBytes(qsizetype start) const;
    // The column of `position` in the line starting at `start`, in the line's UTF-16 units.
    qsizetype columnOf(qsizetype start, qsizetype position) const;
    // The width of the character at `at` in `line` when it starts at `x` (a tab reaches the next
    // stop), and how many UTF-16 units it takes.
    int widthAt(QStringView line, qsizetype at, int x, qsizetype* units) const;
    // Whether every character of `line` has the font's one width.
    bool isEven(QStringView line) const;
    int xOf(QStringView line, qsizetype column) const;
    qsizetype columnAt(QStringView line, int x) const;
    qsizetype positionAt(const QPoint& point) const;
    void paintLine(QPainter& painter, QStringView line, int y, int left);
    void moveCursor(qsizetype position, bool select);
    qsizetype verticalMove(qsizetype lines) const;
    void ensureCursorVisible();
    void measureFont();
    void updateScrollBars();

    QByteArray m_text;
    qsizetype m_length = 0;
    core::LineIndex m_lines;
    qsizetype m_lineCount = 1;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    // Where Up and Down aim, so that a column is kept across shorter lines.
    int m_goalX = -1;
    // The widest line painted so far, when it is wider than its length says.
    int m_widest = 0;
    int m_advance = 1;
    bool m_fixedPitch = true;
    std::array<int, 128> m_asciiWidths{};
};

} // namespace cadrel::app
