#pragma once

#include "core/models/ContentLimits.h"

#include <QFile>
#include <QString>

#include <memory>

namespace cadrel::core {

// Opens a file chosen for import without trusting its name. A named pipe would block open() until
// some other program writes to it, and a link to a device such as /dev/zero never ends, so only a
// regular file of at most maxBytes is opened; the check is made on the opened file itself, so a
// file swapped for a pipe after the check is still refused.
class ImportFile {
public:
    // The file, open for reading; null, and the reason in words for the user, when it is refused.
    // `detail` gets the system's own text of a failure, when there is one.
    static std::unique_ptr<QFile> open(const QString& path, qint64 maxBytes, QString* error,
                                       QString* detail = nullptr);

    // The largest library export read (it is streamed, so this bounds time, not memory).
    static constexpr qint64 exportLimit = 1024LL * 1024 * 1024;
    // The largest markdown or text file: its whole text becomes one prompt.
    static constexpr qint64 textLimit = ContentLimits::promptBytes;

    // "64 MB" for a limit above.
    static QString sizeText(qint64 bytes);
};

} // namespace cadrel::core
