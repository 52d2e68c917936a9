#pragma once

#include <QList>

#include <optional>

// The new complete chain each change sends; nothing when the change does nothing. The chain on
// screen changes only when the service answers.
namespace cadrel::app::StitchChainEdits {

// The chain followed by every chosen id not already in it, in the order of choice.
std::optional<QList<qint64>> added(const QList<qint64>& chain, const QList<qint64>& chosen);
// The ids at index and index + step swap places.
std::optional<QList<qint64>> moved(const QList<qint64>& chain, qsizetype index, int step);
std::optional<QList<qint64>> removed(const QList<qint64>& chain, qsizetype index);

} // namespace cadrel::app::StitchChainEdits
