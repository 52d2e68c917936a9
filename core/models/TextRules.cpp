#include "core/models/TextRules.h"

#include <QTextBoundaryFinder>

namespace cadrel::core::TextRules {
namespace {

bool isHorizontalSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString trimHorizontal(const QString& text) {
    const QStringView trimmed = trimHorizontal(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView trimHorizontal(QStringView text) {
    // Every space separator lies in the Basic Multilingual Plane, so code units suffice.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

bool isHorizontalBlank(const QString& text) {
    for (QChar c : text) {
        if (!isHorizontalSpace(c))
            return false;
    }
    return true;
}

QString leadingCharacters(const QString& text, int count) {
    if (count <= 0 || text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

qsizetype characterCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString canonical(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

QString searchFolded(const QString& text) {
    QString folded = canonical(text.toLower());
    // A CR LF or a lone CR ends a line as a line feed does: lines copied out of a view (which gives
    // line feeds) or from another program find the text however its lines end.
    if (folded.contains(u'\r'))
        folded.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return folded;
}

bool canonicallyEqual(const QString& a, const QString& b) {
    return a == b || canonical(a) == canonical(b);
}

} // namespace cadrel::core::TextRules
