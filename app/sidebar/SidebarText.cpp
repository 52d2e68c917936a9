/*
 * Trims and splits short user texts by Unicode rules rather than by single code units.
 */
#include "app/sidebar/SidebarText.h"

#include <QTextBoundaryFinder>

namespace cadrel::app::SidebarText {

namespace {

bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString trimHorizontal(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    // For a text of spaces alone, begin has reached end and the result is empty.
    return text.mid(begin, end - begin);
}

QString firstGrapheme(const QString& text) {
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    // A boundary finder returns -1 when it finds no further boundary; the whole text is then
    // returned.
    return next > 0 ? text.left(next) : text;
}

} // namespace cadrel::app::SidebarText
