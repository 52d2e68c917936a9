#include "app/shell/GraphemeText.h"

#include <QTextBoundaryFinder>

namespace cadrel::app {

namespace {

// Position after the first `count` graphemes, or -1 when the text has no more than that.
qsizetype boundaryAfter(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return finder.position() < text.size() ? finder.position() : -1;
    }
    return -1;
}

} // namespace

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftGraphemes(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    const qsizetype end = boundaryAfter(text, count);
    return end < 0 ? text : text.left(end);
}

} // namespace cadrel::app
