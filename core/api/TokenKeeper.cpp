#include "core/api/TokenKeeper.h"

#include "core/api/KeychainHelper.h"
#include "core/models/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace cadrel::core {

TokenKeeper::TokenKeeper(std::unique_ptr<TokenStore> store, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_silence(new QTimer(this)), m_retry(new QTimer(this)),
      m_readPause(new QTimer(this)) {
    m_silence->setSingleShot(true);
    m_retry->setSingleShot(true);
    m_readPause->setSingleShot(true);
    connect(m_readPause, &QTimer::timeout, this, &TokenKeeper::resumePausedRead);
    // Said, and asked again while the first ask is still waited for: a keyring stopped or asking
    // for its password answers later, and one that lost the call never does.
    connect(m_silence, &QTimer::timeout, this, [this] {
        if (!isKeeping())
            return;
        setFailure(KeychainHelper::didNotAnswer());
        m_retry->start(m_nextRetry);
    });
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!isKeeping())
            return;
        m_nextRetry = std::min(m_nextRetry * 2, longestRetry);
        attempt(m_wish, m_wanted);
    });
}

TokenKeeper::~TokenKeeper() {
    *m_alive = false;
}

QString TokenKeeper::owedRemovalMarkerBeside(const QString& settingsFile) {
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("sign-out-owed"));
}

QString TokenKeeper::fallbackMarkerOf(const QString& marker) {
    const QFileInfo folder(QFileInfo(marker).absolutePath());
    return QDir(folder.absolutePath()).filePath(folder.fileName() + QStringLiteral("-") + QFileInfo(marker).fileName());
}

bool TokenKeeper::removalOwed() const {
    return owed().has_value();
}

void TokenKeeper::oweRemovalSparing(const QSet<QByteArray>& signedInSince) {
    OwedTokenRemoval recorded;
    recorded.signedOut({}, true);
    for (const QByteArray& print : signedInSince)
        recorded.signedInWith(print);
    changeOwed([&recorded](OwedTokenRemoval& owed) { owed += recorded; });
}

void TokenKeeper::keep(const std::optional<QString>& token) {
    if (token) {
        m_seen.insert(OwedTokenRemoval::fingerprint(*token));
        // Said before the write can land: a start or a share program finding it kept while the
        // removal is still owed takes it for what it is, the newer session's.
        if (removalOwed())
            changeOwed([&](OwedTokenRemoval& owed) { owed.signedIn(*token); });
    } else {
        changeOwed([this](OwedTokenRemoval& owed) { owed.signedOut(m_seen, !m_keptKnown); });
    }
    m_wanted = token;
    ++m_wish;
    m_failure.reset();
    m_retry->stop();
    m_nextRetry = firstRetry;
    emit keepingChanged();
    attempt(m_wish, m_wanted);
}

QCoro::Task<> TokenKeeper::attempt(quint64 wish, std::optional<QString> wanted) {
    const std::shared_ptr<bool> alive = m_alive;
    m_silence->start(
        std::min(patience, std::max(KeychainHelper::jobTimeout(), std::chrono::milliseconds(1))));
    // Two awaits, not one over a choice of tasks: the compiler mishandles the temporaries of
    // the latter.
    std::optional<TokenStore::SaveFailure> failure;
    m_asking.append(wish);
    if (wanted)
        failure = co_await m_store->saveTokenLater(*wanted);
    else
        failure = co_await m_store->deleteTokenLater();
    if (!*alive)
        co_return;
    m_asking.removeOne(wish);
    if (wish != m_wish) {
        // A write of an older wish ended after a newer one was asked: the store may hold the older
        // one now, so the newest goes out (again).
        if (m_written == m_wish) {
            m_written = 0;
            attempt(m_wish, m_wanted);
        }
        co_return;
    }
    if (m_written == wish) {
        settleOwed(); // another ask of the same wish got there first
        co_return;
    }
    m_silence->stop();
    if (failure && failure->silent) {
        setFailure(failure);
        m_retry->start(m_nextRetry);
        co_return;
    }
    m_retry->stop();
    m_written = wish;
    m_writtenCleanly = !failure;
    if (!failure)
        m_keptKnown = true;
    settleOwed();
    setFailure(failure);
}

void TokenKeeper::settleOwed() {
    // Removed, or replaced by the newer token, with no older write still to land after it:
    // nothing of an ended session is left in the store.
    if (m_written == m_wish && m_writtenCleanly)
        endOwed();
}

void TokenKeeper::endOwed() {
    // An ask of the same wish landing late writes what is already there.
    if (std::any_of(m_asking.begin(), m_asking.end(), [this](quint64 wish) { return wish != m_wish; }))
        return;
    m_owedHere.reset();
    if (!m_marker.isEmpty()) {
        QFile::remove(m_marker);
        QFile::remove(fallbackMarkerOf(m_marker));
    }
    setUnrecorded(std::nullopt);
    // Said whatever else changed: the records a sign-out left elsewhere end with the debt.
    emit keepingChanged();
}

void TokenKeeper::noteKept(const std::optional<QString>& token) {
    if (token)
        m_seen.insert(OwedTokenRemoval::fingerprint(*token));
    m_keptKnown = true;
}

TokenStore::Loaded TokenKeeper::finishOwedRemoval(TokenStore::Loaded kept) {
    const std::optional<OwedTokenRemoval> debt = owed();
    if (!debt || kept.failure)
        return kept;
    if (!kept.token || debt->owes(*kept.token)) {
        // A session ended while the store could not remove its token: it is not read, and the
        // removal goes out again. Finding none is no proof it is gone (a locked keyring whose
        // unlock was cancelled finds none and still holds it): only the store's own removal ends
        // the debt, and its refusal keeps it owed and said.
        keep(std::nullopt);
        return {};
    }
    // The token kept is one signed in since: nothing is owed any more.
    endOwed();
    return kept;
}

std::optional<QString> TokenKeeper::readNow() {
    std::optional<QString> token = m_store->loadToken();
    if (token)
        noteKept(token);
    const std::optional<OwedTokenRemoval> debt = owed();
    if (token && debt && debt->owes(*token))
        return std::nullopt;
    return token;
}

QCoro::Task<TokenStore::Loaded> TokenKeeper::read() {
    const quint64 wish = m_wish;
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<TokenKeeper> self(this);
    std::chrono::milliseconds retry = firstRetry;
    for (;;) {
        QTimer waited;
        waited.setSingleShot(true);
        connect(&waited, &QTimer::timeout, this, [this] { emit readDelayed(std::nullopt); });
        waited.start(
            std::min(patience, std::max(KeychainHelper::jobTimeout(), std::chrono::milliseconds(1))));
        TokenStore::Loaded loaded = co_await m_store->loadTokenLater();
        if (!*alive)
            co_return loaded;
        waited.stop();
        if (!loaded.failure)
            noteKept(loaded.token);
        if (m_wish != wish)
            co_return TokenStore::Loaded{};
        if (!loaded.failure || !loaded.failure->silent)
            co_return finishOwedRemoval(std::move(loaded));
        emit readDelayed(loaded.failure);
        co_await Pause{this, retry};
        if (!*alive || m_readsEnded || m_wish != wish)
            co_return TokenStore::Loaded{};
        retry = std::min(retry * 2, longestRetry);
    }
}

void TokenKeeper::endPausedRead() {
    m_readsEnded = true;
    m_readPause->stop();
    resumePausedRead();
}

void TokenKeeper::Pause::await_suspend(std::coroutine_handle<> read) const {
    keeper->m_pausedRead = read;
    keeper->m_readPause->start(wait);
}

void TokenKeeper::resumePausedRead() {
    if (const std::coroutine_handle<> read = std::exchange(m_pausedRead, {}))
        read.resume();
}

void TokenKeeper::setFailure(const std::optional<TokenStore::SaveFailure>& failure) {
    m_failure = failure;
    emit keepingChanged();
}

std::optional<OwedTokenRemoval> TokenKeeper::owed() const {
    std::optional<OwedTokenRemoval> debt =
        m_marker.isEmpty() ? std::nullopt : OwedTokenRemoval::readFrom(m_marker);
    if (const std::optional<OwedTokenRemoval> elsewhere =
            m_marker.isEmpty() ? std::nullopt : OwedTokenRemoval::readFrom(fallbackMarkerOf(m_marker))) {
        if (debt)
            *debt += *elsewhere;
        else
            debt = elsewhere;
    }
    if (m_owedHere) {
        if (debt)
            *debt += *m_owedHere;
        else
            debt = m_owedHere;
    }
    return debt;
}

void TokenKeeper::changeOwed(const std::function<void(OwedTokenRemoval&)>& change) {
    OwedTokenRemoval debt = owed().value_or(OwedTokenRemoval());
    change(debt);
    m_owedHere = debt;
    if (m_marker.isEmpty())
        return;
    // One place holds the record at a time: two would be read as one owing what either owes, so a
    // later sign-in spared in one would still be owed by the other.
    const QString fallback = fallbackMarkerOf(m_marker);
    if (debt.writeTo(m_marker)) {
        QFile::remove(fallback);
        setUnrecorded(std::nullopt);
        return;
    }
    qWarning("Keyring: the sign-out's pending removal could not be recorded in %s", qUtf8Printable(m_marker));
    if (debt.writeTo(fallback)) {
        setUnrecorded(std::nullopt);
        return;
    }
    qWarning("Keyring: nor in %s", qUtf8Printable(fallback));
    setUnrecorded(AtomicFileWrite::failureWords(m_marker, debt.serialized().size()));
}

void TokenKeeper::setUnrecorded(const std::optional<QString>& words) {
    if (words == m_unrecorded)
        return;
    m_unrecorded = words;
    emit keepingChanged();
}

} // namespace cadrel::core
