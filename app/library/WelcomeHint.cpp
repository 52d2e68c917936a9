/*
 * Shows a centred, wrapping paragraph with a keycap in its middle. place() does the whole layout:
 * it splits the texts into words, breaks lines, and centres each one. Painting, the keycap's
 * rectangle and the size hints all call it afresh, so they agree without any stored layout. The
 * keycap travels through the pieces as the one with empty text, which works because words() never
 * yields an empty string.
 */
#include "app/library/WelcomeHint.h"

#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace cadrel::app {

namespace {

constexpr qreal lineSpacing = 2;
constexpr qreal keycapPaddingX = 4;
constexpr qreal keycapPaddingY = 1;
constexpr qreal keycapRadius = 3;

// Words with the spaces that follow them, so a line breaks only between words.
QStringList words(const QString& text) {
    // Leading spaces go to the first word: ` to search` gives ` to ` and `search`. The second
    // alternative matches only when the text is nothing but spaces.
    static const QRegularExpression word(QStringLiteral("\\s*\\S+\\s*|\\s+"));
    QStringList result;
    for (const auto& match : word.globalMatch(text))
        result.append(match.captured());
    return result;
}

QString leadingSpace(const QString& text) {
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isSpace())
        ++n;
    return text.left(n);
}

QString withoutTrailingSpace(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

} // namespace

WelcomeHint::WelcomeHint(QString before, QString key, QString after, QWidget* parent)
    : QWidget(parent), m_before(std::move(before)), m_key(std::move(key)), m_after(std::move(after)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), without which wrapped lines would get no extra height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The text is painted by hand, so assistive tools learn it only from this name.
    setAccessibleName(text());
}

void WelcomeHint::setKey(const QString& key) {
    if (key == m_key)
        return;
    m_key = key;
    setAccessibleName(text());
    // A key of another width can move line breaks, so the layout has to ask for sizes again before
    // the repaint shows the new key.
    updateGeometry();
    update();
}

QFont WelcomeHint::textFont() const {
    return theme::TextStyles::systemFont(14);
}

QFont WelcomeHint::keycapFont() const {
    return theme::TextStyles::systemFont(11, QFont::Medium);
}

QSizeF WelcomeHint::keycapSize() const {
    const QFontMetricsF metrics(keycapFont());
    return {metrics.horizontalAdvance(m_key) + 2 * keycapPaddingX, metrics.height() + 2 * keycapPaddingY};
}

QList<WelcomeHint::Piece> WelcomeHint::place(qreal width, qreal* height) const {
    const QFontMetricsF metrics(textFont());
    // One height for all lines, so those with and without the keycap are evenly spaced.
    const qreal lineHeight = std::max(metrics.height(), keycapSize().height());
    QList<Piece> pieces;
    QList<qsizetype> lineStarts{0};
    qreal x = 0;
    qreal y = 0;
    // Breaking goes by the ink width, so a trailing space may hang over the edge. With 100 of
    // width and x at 80, a word with ink 18 and advance 22 still fits, and x becomes 102. A piece
    // wider than the whole line stays at the start of its own line, because x is 0 there.
    const auto add = [&](const QString& text, qreal advance, qreal inkWidth) {
        // A piece that does not fit what is left of a line starts the next one.
        if (x > 0 && x + inkWidth > width) {
            x = 0;
            y += lineHeight + lineSpacing;
            lineStarts.append(pieces.size());
        }
        pieces.append({text, QRectF(x, y, advance, lineHeight)});
        x += advance;
    };
    for (const QString& word : words(m_before))
        add(word, metrics.horizontalAdvance(word), metrics.horizontalAdvance(withoutTrailingSpace(word)));
    add(QString(), keycapSize().width(), keycapSize().width());
    for (const QString& word : words(m_after))
        add(word, metrics.horizontalAdvance(word), metrics.horizontalAdvance(withoutTrailingSpace(word)));
    // Centring below only moves pieces sideways, so the height is already final.
    if (height)
        *height = std::ceil(y + lineHeight);

    // Centre each line on what it shows: the spaces at its ends take no room.
    lineStarts.append(pieces.size());
    for (qsizetype line = 0; line + 1 < lineStarts.size(); ++line) {
        const qsizetype first = lineStarts.at(line);
        const qsizetype last = lineStarts.at(line + 1) - 1;
        if (last < first)
            continue;
        const Piece& head = pieces.at(first);
        const Piece& tail = pieces.at(last);
        // For a width of 100 and a line starting with a space of 4 and showing ink from 4 to 64,
        // the shift is (100 - 60) / 2 - 4 = 16, which puts the ink at 20 to 80.
        const qreal inkLeft = head.frame.left() + metrics.horizontalAdvance(leadingSpace(head.text));
        const qreal inkRight =
            tail.frame.left() + (tail.text.isEmpty()
                                     ? tail.frame.width()
                                     : metrics.horizontalAdvance(withoutTrailingSpace(tail.text)));
        const qreal shift = (width - (inkRight - inkLeft)) / 2 - inkLeft;
        // The whole line moves by one amount, keeping the gaps between its words.
        for (qsizetype k = first; k <= last; ++k)
            pieces[k].frame.translate(shift, 0);
    }
    return pieces;
}

QRectF WelcomeHint::keycapRect() const {
    for (const Piece& piece : place(width())) {
        if (piece.text.isEmpty()) {
            const QSizeF size = keycapSize();
            // The piece is as tall as the line, so the cap is centred within it; paintEvent()
            // computes the same rectangle.
            return {piece.frame.x(), piece.frame.center().y() - size.height() / 2, size.width(),
                    size.height()};
        }
    }
    return {};
}

int WelcomeHint::heightForWidth(int width) const {
    qreal height = 0;
    place(width, &height);
    return int(height);
}

QSize WelcomeHint::sizeHint() const {
    // As wide as the paragraph on one line; the layout narrows it and asks the height.
    qreal height = 0;
    // Wide enough that an ordinary hint never wraps. Centring moves the pieces far to the right,
    // so the width is taken as the distance between the outer edges.
    const QList<Piece> pieces = place(1e6, &height);
    return {int(std::ceil(pieces.isEmpty() ? 0 : pieces.last().frame.right() - pieces.first().frame.left())),
            int(height)};
}

// As narrow as the keycap, and as low as one line: the height a width needs is asked of
// heightForWidth. The height at the narrowest width would hold every column to the welcome's
// tallest form, the content then sitting low in a column that scrolls although it fits.
QSize WelcomeHint::minimumSizeHint() const {
    return {int(std::ceil(keycapSize().width())), sizeHint().height()};
}

void WelcomeHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = theme::SystemColors::secondaryLabel(palette());
    // Laid out at the current width from the top down, so spare height stays below the text.
    for (const Piece& piece : place(width())) {
        if (!piece.text.isEmpty()) {
            painter.setFont(textFont());
            painter.setPen(secondary);
            painter.drawText(piece.frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
            continue;
        }
        const QSizeF size = keycapSize();
        const QRectF cap(piece.frame.x(), piece.frame.center().y() - size.height() / 2, size.width(),
                         size.height());
        QPainterPath shape;
        shape.addRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), keycapRadius, keycapRadius);
        // A faint black, with an alpha of 15 out of 255.
        painter.fillPath(shape, QColor(0, 0, 0, qRound(255 * 0.06)));
        painter.setPen(QPen(theme::MacDesignTokens::hairline().resolve(this), 1));
        painter.drawPath(shape);
        painter.setFont(keycapFont());
        painter.setPen(secondary);
        // The label comes from m_key, since the keycap's piece carries no text.
        painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, m_key);
    }
}

} // namespace cadrel::app
