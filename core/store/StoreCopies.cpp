/*
 * Names the damaged copies of a library file and finds them again by that naming alone, so the
 * suffixes built, matched and stripped here must stay in step.
 */
#include "core/store/StoreCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace cadrel::core::StoreCopies {

QString asideName(const QString& file) {
    QString aside = file + QStringLiteral(".damaged");
    // A leftover "-wal" also makes a name taken, as SQLite would pair that log with the new copy.
    // With lib.db.damaged present, lib.db.damaged-2 is tried next.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(aside + QStringLiteral("-wal")); ++n)
        aside = file + QStringLiteral(".damaged-%1").arg(n);
    return aside;
}

QStringList keptBeside(const QString& file) {
    const QFileInfo info(file);
    // Escaping keeps the file name's dots literal.
    const QRegularExpression copy(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.damaged(-[0-9]+)?(-wal|-shm)?")));
    QStringList found;
    const QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (copy.match(name).hasMatch())
            found << dir.filePath(name);
    }
    return found;
}

QString copyOf(const QString& keptFile) {
    for (const QLatin1StringView companion : {QLatin1StringView("-wal"), QLatin1StringView("-shm")}) {
        if (keptFile.endsWith(companion))
            return keptFile.chopped(companion.size());
    }
    return keptFile;
}

} // namespace cadrel::core::StoreCopies
