#include "core/models/GrowingTextCount.h"

#include <QTextBoundaryFinder>

namespace cadrel::core {
namespace {

// A letter of a script of its own (Latin): unlike a digit or a blank, it takes no script from
// what surrounds it.
bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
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
        if (next < rest.size() && isAsciiLetter(rest[next - 1]) && isAsciiLetter(rest[next])) {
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
