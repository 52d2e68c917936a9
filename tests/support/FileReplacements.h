#pragma once

#include <QFile>
#include <QString>

#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace cadrel::test {

// Counts the times a file is written whole, as the program writes its files (a new file renamed
// over the old one): each look compares what stands at the path now with what stood there at the
// last look.
class FileReplacements {
public:
    explicit FileReplacements(QString path) : m_path(std::move(path)), m_last(identity()) {}

    // Looks at the file again; the replacements seen in all looks so far.
    int look() {
        const auto now = identity();
        if (now != m_last)
            ++m_count;
        m_last = now;
        return m_count;
    }

private:
    using Identity = std::tuple<ino_t, long, long, off_t>;
    std::optional<Identity> identity() const {
        struct stat file {};
        if (::stat(QFile::encodeName(m_path).constData(), &file) != 0)
            return std::nullopt;
        return Identity{file.st_ino, long(file.st_mtim.tv_sec), long(file.st_mtim.tv_nsec), file.st_size};
    }

    QString m_path;
    std::optional<Identity> m_last;
    int m_count = 0;
};

} // namespace cadrel::test
