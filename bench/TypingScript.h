#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::bench {

// Every query a search field sees while `typed` is typed one key at a time and then deleted again
// one key at a time, in order (ending with the empty query).
inline QStringList typedAndDeleted(const QString& typed) {
    QStringList script;
    for (qsizetype i = 1; i <= typed.size(); ++i)
        script << typed.left(i);
    for (qsizetype i = typed.size() - 1; i >= 0; --i)
        script << typed.left(i);
    return script;
}

} // namespace cadrel::bench
