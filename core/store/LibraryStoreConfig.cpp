/*
 * Builds the on-disk configurations for the two folders a library file can live in, both under the
 * user's generic data location; no database is opened here.
 */
#include "core/store/LibraryStoreConfig.h"

#include <QDir>
#include <QStandardPaths>

namespace cadrel::core {
namespace {

const QString kStoreFileName = QStringLiteral("Cadrel.store");

std::optional<QString> dataHome() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

LibraryStoreConfig inFolder(const QString& folder) {
    QDir().mkpath(folder);
    return LibraryStoreConfig::onDisk(QDir(folder).filePath(kStoreFileName));
}

} // namespace

// The identifier is only tested for emptiness and never enters the path, so two different
// non-empty identifiers yield the same file.
std::optional<LibraryStoreConfig> LibraryStoreConfig::appGroup(const QString& groupIdentifier) {
    const auto home = dataHome();
    if (groupIdentifier.isEmpty() || !home)
        return std::nullopt;
    return inFolder(*home + QStringLiteral("/cadrel/group/Library"));
}

std::optional<LibraryStoreConfig> LibraryStoreConfig::applicationSupport() {
    const auto home = dataHome();
    if (!home)
        return std::nullopt;
    return inFolder(*home + QStringLiteral("/cadrel/Cadrel"));
}

} // namespace cadrel::core
