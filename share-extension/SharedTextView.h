#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QTextLayout;

namespace cadrel::app {

// The share sheet's read-only text box. A shared text may be a single line of tens of megabytes,
// and a text box hands its document to Qt's layout, which keeps a copy of the text and lays a long
// line out whole. This box shares the caller's string instead, cuts it into blocks of at most
// `blockLength` characters (after a line end, else after a blank, else at the limit, as
// `theme::LongLineBreaks` cuts) and lays out only the blocks in view; the others take a height
// estimated from their length until they come into view. Text can be selected with the mouse (a
// double click takes a word, however many blocks it spans), Ctrl+A or Shift with the moving keys, and copied
// with Ctrl+C or the context menu, exactly as it is: a cut shows as a line end but is no character.
class SharedTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qsizetype blockLength = 2048;

    explicit SharedTextView(QWidget* parent = nullptr);
    ~SharedTextView() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Padding inside the box, around the text.
    void setMargin(int margin);

    // The selected part of the text, empty when nothing is selected.
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // How many blocks the text is cut into, and how many are laid out now (at most a screenful
    // and a few recently shown): what keeps a huge text cheap.
    qsizetype blockCount() const { return qsizetype(m_blocks.size()); }
    qsizetype laidOutBlockCount() const { return m_layouts.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Block {
        qsizetype start = 0;
        int lineEnds = 0; // '\n' inside the block, the one that ends it left out
        int height = 0;
        bool measured = false;
    };

    void cutIntoBlocks();
    void estimateHeights();
    void relayout();
    void updateScrollRange();
    int textWidth() const;
    qsizetype blockEnd(qsizetype index) const;
    QTextLayout* layoutOf(qsizetype index);
    // The block at content height `y` and that block's top.
    qsizetype blockAt(qint64 y, qint64* top) const;
    qsizetype positionAt(const QPoint& viewportPoint);
    // The block that shows text position `position`: a position at a cut starts the next block.
    qsizetype blockOf(qsizetype position) const;
    qint64 blockTop(qsizetype index) const;
    // Where a moving key takes the caret, or -1 when the key moves nothing.
    qsizetype movedCaret(const QKeyEvent* event, bool* selecting);
    qsizetype besideCaret(bool forward, bool wholeWords);
    qsizetype wordBoundary(qsizetype position, bool forward) const;
    qsizetype caretOnRow(int rows);
    void moveCaret(qsizetype position, bool selecting);
    void ensureCaretVisible();

    QString m_text;
    int m_margin = 0;
    std::vector<Block> m_blocks;
    QHash<qsizetype, std::shared_ptr<QTextLayout>> m_layouts;
    qint64 m_contentHeight = 0;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_rangePending = false;
};

} // namespace cadrel::app
