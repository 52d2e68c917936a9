#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QTextOption>

#include <memory>
#include <vector>

class QDeadlineTimer;
class QPainter;
class QTextLayout;

namespace cadrel::theme {

// A long text laid out for display in pieces: each of its lines, and each piece LongLineBreaks cuts
// a long line into, is a QTextLayout of its own, made only when that piece is measured or drawn.
// Qt's line breaking lays a paragraph out whole and costs the square of an unbroken run's length;
// pieces of bounded length cost what they hold, so measuring can go a slice at a time and drawing
// costs what is in view. A piece not yet measured counts with a height estimated from its length.
// The text is shared and never changed: a cut only says where a shown line ends.
class PieceLayout {
public:
    PieceLayout(const QString& text, const QFont& font, const QTextOption& option);
    ~PieceLayout();
    PieceLayout(const PieceLayout&) = delete;
    PieceLayout& operator=(const PieceLayout&) = delete;

    // Whether a text is long enough to be laid out in pieces rather than whole.
    static bool isLong(QStringView text);
    // The height of a text laid out whole at `width`: its wrapped lines at the font's line spacing,
    // or the font's height when it fits on one line.
    static int wrappedHeight(const QString& text, const QFont& font, const QTextOption& option, int width);

    // The width lines wrap at; a new width forgets what was measured.
    void setWidth(int width);
    // The height of the whole text, exact for the measured pieces, estimated for the others.
    int height() const { return m_height; }
    bool isMeasured() const { return m_unmeasured == 0; }
    qsizetype pieceCount() const { return qsizetype(m_pieces.size()); }
    // Measures pieces in order until every one is or `deadline` passes; true when every one is.
    bool measure(const QDeadlineTimer& deadline);
    // Measures the pieces that show between `top` and `bottom` (the layout's own coordinates), so
    // that what is drawn there has its exact height; true when a height changed.
    bool measureRange(int top, int bottom);
    // Draws the pieces that cross `clip` (painter coordinates), the text's top left at `at`.
    void draw(QPainter* painter, QPointF at, const QRectF& clip);
    // The piece at height `y` and its top: a place that stays put while pieces above it change.
    qsizetype pieceAt(int y) const;
    int pieceTop(qsizetype piece) const;

private:
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        int height = 0;
        bool measured = false;
    };
    void cutIntoPieces();
    void estimate();
    // Lays the piece out at the current width and takes its height; gives back its layout, kept for
    // drawing, when `keep` says so (null otherwise).
    QTextLayout* layoutOf(qsizetype index, bool keep);
    void setMeasuredHeight(qsizetype index, int height);

    QString m_text;
    QFont m_font;
    QTextOption m_option;
    int m_width = 1;
    int m_lineSpacing = 1;
    int m_charWidth = 1;
    std::vector<Piece> m_pieces;
    int m_height = 0;
    qsizetype m_unmeasured = 0;
    // Where measuring in order goes on from.
    qsizetype m_next = 0;
    // The pieces drawn lately, laid out: a repaint draws them again without laying them out.
    QHash<qsizetype, std::shared_ptr<QTextLayout>> m_layouts;
};

} // namespace cadrel::theme
