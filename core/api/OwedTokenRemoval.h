#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace cadrel::core {

// Which kept tokens a sign-out still owes the keyring's removal of: what every program of the
// user's session reads before it uses a kept token, and what a start reads to finish the removal.
//
// Tokens are named only by their SHA-256 fingerprint; the token itself is never written. A token
// is owed when it was signed out, or when the record cannot name the signed-out tokens (a record
// of an earlier version, or a sign-out before the kept token was known) and it is not one signed in
// since: a newer sign-in's token, whether or not it reached the keyring yet, is never removed.
class OwedTokenRemoval {
public:
    static QByteArray fingerprint(const QString& token);

    // The most a record may hold: far more than the fingerprints of every token a run can see.
    static constexpr qsizetype largestRecord = 64 * 1024;

    // Reads the record at `path`: none when nothing stands there. A file that cannot be read or
    // understood owes the removal of any kept token, as the earliest record (a bare file) did; so
    // does anything but a regular file of at most largestRecord bytes, which is never read.
    static std::optional<OwedTokenRemoval> readFrom(const QString& path);
    // Replaces the record at `path` in one step; false when it could not be written.
    bool writeTo(const QString& path) const;

    static OwedTokenRemoval parse(const QByteArray& bytes);
    QByteArray serialized() const;

    bool owes(const QString& token) const;

    // `fingerprints` were signed out; with `unknownToo`, so was whatever token the keyring held
    // that this run never saw.
    void signedOut(const QSet<QByteArray>& fingerprints, bool unknownToo);
    // `token` was signed in after the sign-outs recorded: it is not theirs to remove.
    void signedIn(const QString& token);
    // The same for the token of that fingerprint.
    void signedInWith(const QByteArray& fingerprint);

    OwedTokenRemoval& operator+=(const OwedTokenRemoval& other);

private:
    bool m_anyUnknown = false;
    QSet<QByteArray> m_signedOut;
    QSet<QByteArray> m_signedInSince;
};

} // namespace cadrel::core
