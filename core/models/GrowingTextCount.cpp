#include "core/models/GrowingTextCount.h"

#include <QTextBoundaryFinder>

namespace cadrel::core {
namespace {

// A letter that always stands at the start of a cluster of its own making and takes no part in
// the rules that look back (emoji sequences, flag pairs): a cased or plain letter (not a modifier
// letter, some of which extend what precedes them) of a script that no tailoring of the boundaries
// applies to. Such a letter also carries its own script, so a run of shared characters after it
// takes its script from it, in a part of the text as in the whole.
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
    if (text.size() < m_resumeFrom)
        reset();
    const QStringView rest = text.mid(m_resumeFrom);
    if (rest.isEmpty())
        return m_before;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    qsizetype clusters = 0;
    qsizetype resumeAt = 0;
    qsizetype clustersBeforeResume = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        ++clusters;
        if (next < rest.size() && isPlainLetter(rest[next - 1]) && isPlainLetter(rest[next])) {
            resumeAt = next;
            clustersBeforeResume = clusters;
        }
    }
    const qsizetype total = m_before + clusters;
    m_resumeFrom += resumeAt;
    m_before += clustersBeforeResume;
    return total;
}

void GrowingTextCount::reset() {
    m_resumeFrom = 0;
    m_before = 0;
}

} // namespace cadrel::core
