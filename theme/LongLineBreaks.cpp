/*
 * Finds cut positions for overlong lines and makes shortened or normalised copies of a text for
 * labels, keeping no state between calls. The one-line and wrapping-label forms both shorten the
 * text first, so their later passes touch only a bounded start of it.
 */
#include "theme/LongLineBreaks.h"

namespace cadrel::theme {

namespace {

bool breaksAfter(QChar c) {
    return c == u' ' || c == u'\t' || c == u'-' || c == QChar(0x2010) || c == QChar(0x3000);
}

// Whether a piece may start at `at` without splitting a character the user sees as one.
bool canStartAt(QStringView text, qsizetype at) {
    // Needs 1 <= at < text.size(), as both neighbours are read. U+200D joins the characters on its
    // two sides, so neither side of it may start a piece.
    const QChar c = text[at];
    return !c.isLowSurrogate() && !c.isMark() && c.unicode() != 0x200D && text[at - 1].unicode() != 0x200D;
}

} // namespace

QList<qsizetype> LongLineBreaks::cuts(QStringView text, qsizetype longest) {
    QList<qsizetype> cuts;
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype lineEnd = text.indexOf(u'\n', start);
        if (lineEnd < 0)
            lineEnd = size;
        while (lineEnd - start > longest) {
            // The line is strictly longer than the limit, so text[limit] still lies inside it.
            const qsizetype limit = start + longest;
            qsizetype cut = 0;
            // With start 0 and longest 2048, a blank at index 1500 gives cut 1501; one at index
            // 1000 is ignored, as it would leave a short piece.
            for (qsizetype at = limit; at > start + longest / 2; --at) {
                if (breaksAfter(text[at - 1])) {
                    cut = at;
                    break;
                }
            }
            if (cut == 0) {
                cut = limit;
                while (cut > start + 1 && !canStartAt(text, cut))
                    --cut;
                if (cut == start + 1)
                    cut = limit; // one unsplittable cluster as long as the limit: cut anyway
            }
            cuts.append(cut);
            start = cut;
        }
        start = lineEnd + 1;
    }
    return cuts;
}

QString LongLineBreaks::withNewlines(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            continue; // the LF that follows is the line end
        out += c == u'\r' || c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
    }
    return out;
}

QString LongLineBreaks::shownStart(const QString& text, qsizetype longest) {
    if (text.size() <= longest)
        return text;
    qsizetype end = longest;
    // A low surrogate here means its high half is the last unit kept, so that half goes too.
    if (end > 0 && text[end].isLowSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QString LongLineBreaks::onOneLine(const QString& text) {
    QString line = withNewlines(shownStart(text));
    // U+2028 passes through withNewlines unchanged, so it is replaced here as well.
    for (QChar& c : line) {
        if (c == u'\n' || c == QChar(QChar::LineSeparator))
            c = u' ';
    }
    return line;
}

QString LongLineBreaks::shownInLabel(const QString& text, qsizetype run) {
    const QString start = shownStart(text);
    QString shown;
    shown.reserve(start.size() + start.size() / run);
    // Counts UTF-16 units since the last break: with run 32, 70 letters get one before index 32
    // and one before 64.
    qsizetype unbroken = 0;
    for (qsizetype i = 0; i < start.size(); ++i) {
        const QChar c = start[i];
        // Never between the halves of a pair, nor before a mark that belongs to the character.
        if (unbroken >= run && !c.isLowSurrogate() && !c.isMark()) {
            shown += QChar(0x200B);
            unbroken = 0;
        }
        shown += c;
        unbroken = c.isSpace() || c == u'-' ? 0 : unbroken + 1;
    }
    return shown;
}

} // namespace cadrel::theme
