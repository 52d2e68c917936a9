#include "core/api/OwedTokenRemoval.h"

#include "core/models/AtomicFileWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrel::core {

namespace {

// The first line is all the earliest record held; what follows names the tokens.
const QByteArray heading = "owed";
const QByteArray signedOutLine = "signed-out ";
const QByteArray signedInLine = "signed-in ";
const QByteArray unknownToken = "unknown";

bool isFingerprint(const QByteArray& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

QList<QByteArray> sorted(const QSet<QByteArray>& set) {
    QList<QByteArray> list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

QByteArray OwedTokenRemoval::fingerprint(const QString& token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

std::optional<OwedTokenRemoval> OwedTokenRemoval::readFrom(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat standing {};
    if (::lstat(name.constData(), &standing) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional(parse({}));
    // Only a small regular file is read: a pipe would hold the reader (the window) for good, a
    // device or a huge file would fill its memory. Whatever else stands there owes the removal.
    if (!S_ISREG(standing.st_mode) || standing.st_size > largestRecord)
        return parse({});
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return parse({});
    QByteArray bytes;
    struct stat opened {};
    bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size <= largestRecord;
    if (whole) {
        // One byte more than allowed tells a file that grew since it was looked at.
        bytes.resize(largestRecord + 1);
        qsizetype read = 0;
        while (read < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + read, size_t(bytes.size() - read));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                whole = got == 0;
                break;
            }
            read += got;
        }
        whole = whole && read <= largestRecord;
        bytes.truncate(read);
    }
    ::close(fd);
    return parse(whole ? bytes : QByteArray());
}

OwedTokenRemoval OwedTokenRemoval::parse(const QByteArray& bytes) {
    OwedTokenRemoval record;
    bool named = false;
    bool understood = true;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.isEmpty() || text == heading)
            continue;
        if (text.startsWith(signedOutLine)) {
            const QByteArray value = text.mid(signedOutLine.size());
            named = true;
            if (value == unknownToken)
                record.m_anyUnknown = true;
            else if (isFingerprint(value))
                record.m_signedOut.insert(value);
            else
                understood = false;
        } else if (text.startsWith(signedInLine) && isFingerprint(text.mid(signedInLine.size()))) {
            record.m_signedInSince.insert(text.mid(signedInLine.size()));
        } else {
            understood = false;
        }
    }
    // A bare record (or one left naming no signed-out token), or one this version cannot read
    // whole: whatever is kept is owed, bar the tokens it names as signed in since.
    if (!named || !understood)
        record.m_anyUnknown = true;
    return record;
}

QByteArray OwedTokenRemoval::serialized() const {
    QByteArray bytes = heading + '\n';
    if (m_anyUnknown)
        bytes += signedOutLine + unknownToken + '\n';
    for (const QByteArray& print : sorted(m_signedOut))
        bytes += signedOutLine + print + '\n';
    for (const QByteArray& print : sorted(m_signedInSince))
        bytes += signedInLine + print + '\n';
    return bytes;
}

bool OwedTokenRemoval::writeTo(const QString& path) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // What stands there but a regular file was read as owing everything, which this record owes
    // too: it goes, so the record is not written through a link to wherever that leads.
    struct stat standing {};
    if (::lstat(QFile::encodeName(path).constData(), &standing) == 0 && !S_ISREG(standing.st_mode) &&
        !QFile::remove(path))
        return false;
    return AtomicFileWrite::write(path, serialized()).isEmpty();
}

bool OwedTokenRemoval::owes(const QString& token) const {
    const QByteArray print = fingerprint(token);
    return m_signedOut.contains(print) || (m_anyUnknown && !m_signedInSince.contains(print));
}

void OwedTokenRemoval::signedOut(const QSet<QByteArray>& fingerprints, bool unknownToo) {
    m_signedOut.unite(fingerprints);
    m_signedInSince.subtract(fingerprints);
    // The token never seen may be any signed in before: none of them is spared any more.
    if (unknownToo) {
        m_anyUnknown = true;
        m_signedInSince.clear();
    }
}

void OwedTokenRemoval::signedIn(const QString& token) {
    signedInWith(fingerprint(token));
}

void OwedTokenRemoval::signedInWith(const QByteArray& fingerprint) {
    m_signedOut.remove(fingerprint);
    m_signedInSince.insert(fingerprint);
}

// Owes what either owes.
OwedTokenRemoval& OwedTokenRemoval::operator+=(const OwedTokenRemoval& other) {
    if (m_anyUnknown && other.m_anyUnknown)
        m_signedInSince.intersect(other.m_signedInSince);
    else if (other.m_anyUnknown)
        m_signedInSince = other.m_signedInSince;
    m_anyUnknown = m_anyUnknown || other.m_anyUnknown;
    m_signedOut.unite(other.m_signedOut);
    return *this;
}

} // namespace cadrel::core
