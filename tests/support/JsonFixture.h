#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace cadrel::test {

// Parses any JSON text, scalars included (QJsonDocument alone rejects a top-level scalar).
// Aborts the test program on malformed fixture text: fixtures are written by hand.
QJsonValue json(const QByteArray& text);

} // namespace cadrel::test
