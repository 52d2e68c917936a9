/*
 * Makes the short texts that describe a run in the history list: a trimmed line, a cut beginning,
 * a model's short name, the duration and the local time.
 */
#include "app/playground/PlaygroundHistoryFormat.h"

#include "app/playground/PlaygroundModel.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace cadrel::app::PlaygroundHistoryFormat {

QString firstNonEmptyLine(const QString& text) {
    // Only empty pieces are skipped here; a line of spaces gets through and falls out after
    // trimming.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = PlaygroundModel::trimmedHorizontal(line);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString firstCharacters(const QString& text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < n) {
        const qsizetype next = finder.toNextBoundary();
        // At the end of the text the finder gives -1: "abc" with n = 5 passes 1, 2 and 3, then
        // comes back whole; with n = 2 the loop stops at "ab".
        if (next <= 0)
            return text;
        position = next;
        ++count;
    }
    return text.left(position);
}

QString shortModelName(const QString& slug) {
    const QStringList pieces = slug.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? slug : pieces.last();
}

QString duration(qint64 durationMs) {
    return QString::asprintf("%.1fs", double(durationMs) / 1000.0);
}

QString time(qint64 timestampMs) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(timestampMs).toLocalTime();
    return QLocale().toString(at, QLocale::ShortFormat);
}

} // namespace cadrel::app::PlaygroundHistoryFormat
