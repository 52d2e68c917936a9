#pragma once

#include <QString>

namespace cadrel::app::PlaygroundHistoryFormat {

// The first line (split at line feeds) that keeps a character once horizontal white space is
// trimmed from both ends, trimmed; empty when there is none.
QString firstNonEmptyLine(const QString& text);
// The first n user-perceived characters.
QString firstCharacters(const QString& text, int n);
// The last non-empty piece of the slug split at "/", or the slug itself.
QString shortModelName(const QString& slug);
// "2.3s" for 2345 ms.
QString duration(qint64 durationMs);
// The run's time in the user's short date and time format.
QString time(qint64 timestampMs);

} // namespace cadrel::app::PlaygroundHistoryFormat
