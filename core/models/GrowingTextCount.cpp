#include "core/models/GrowingTextCount.h"

#include <QTextBoundaryFinder>

namespace cadrel::core {
namespace {

// A letter after which the rules that look back (emoji sequences, flag pairs) start afresh: a cased
// or plain letter (not a modifier letter, some of which extend what precedes them) of a script that
// no tailoring of the boundaries applies to. Such a letter carries its own script, so a run of
// shared characters (digits, blanks, emoji) after it takes its script from it, in a part of the
// text that starts with it as in the whole.
bool isPlainLetter(QChar c) {
    switch (c.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
        break;
    default:
        return false;
    }
    switch (c.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Hebrew:
    case QChar::Script_Arabic:
    case QChar::Script_Georgian:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

} // namespace

qsizetype GrowingTextCount::count(QStringView text) {
    // The text no longer reaches past the resume point: it changed, not grew.
    if (m_resumeFrom > 0 && text.size() <= m_resumeFrom)
        reset();
    // Split from the letter before the resume point, so what follows takes its script from that
    // letter as it does within the whole text; the letter's own cluster was counted before.
    const qsizetype from = m_resumeFrom > 0 ? m_resumeFrom - 1 : 0;
    const qsizetype counted = m_resumeFrom > 0 ? 1 : 0;
    const QStringView rest = text.mid(from);
    if (rest.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    qsizetype clusters = 0;
    qsizetype resumeAt = 0;
    qsizetype clustersBeforeResume = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        ++clusters;
        // A boundary after a plain letter stays where it is whatever comes later, and the text
        // after it splits the same from that letter on as within the whole.
        if (next < rest.size() && isPlainLetter(rest[next - 1])) {
            resumeAt = next;
            clustersBeforeResume = clusters;
        }
    }
    const qsizetype total = m_before + clusters - counted;
    if (resumeAt > 0) {
        m_resumeFrom = from + resumeAt;
        m_before += clustersBeforeResume - counted;
    }
    return total;
}

void GrowingTextCount::reset() {
    m_resumeFrom = 0;
    m_before = 0;
}

} // namespace cadrel::core
