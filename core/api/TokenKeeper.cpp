#include "core/api/TokenKeeper.h"

#include "core/api/KeychainHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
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

bool TokenKeeper::removalOwed() const {
    return m_owedInMemory || (!m_marker.isEmpty() && QFileInfo::exists(m_marker));
}

void TokenKeeper::keep(const std::optional<QString>& token) {
    if (!token)
        setMarker(true);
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
    if (wanted)
        failure = co_await m_store->saveTokenLater(*wanted);
    else
        failure = co_await m_store->deleteTokenLater();
    if (!*alive)
        co_return;
    if (wish != m_wish) {
        // A write of an older wish ended after a newer one was asked: the store may hold the older
        // one now, so the newest goes out (again).
        if (m_written == m_wish) {
            m_written = 0;
            attempt(m_wish, m_wanted);
        }
        co_return;
    }
    if (m_written == wish)
        co_return; // another ask of the same wish got there first
    m_silence->stop();
    if (failure && failure->silent) {
        setFailure(failure);
        m_retry->start(m_nextRetry);
        co_return;
    }
    m_retry->stop();
    m_written = wish;
    // Removed, or replaced by the newer token: nothing of the ended session is left in the store.
    if (!failure)
        setMarker(false);
    setFailure(failure);
}

bool TokenKeeper::resumeOwedRemoval() {
    if (!removalOwed())
        return false;
    // A session ended while the store could not remove its token: nothing of it is read, and the
    // removal goes out again.
    keep(std::nullopt);
    return true;
}

std::optional<QString> TokenKeeper::readNow() {
    if (resumeOwedRemoval())
        return std::nullopt;
    return m_store->loadToken();
}

QCoro::Task<TokenStore::Loaded> TokenKeeper::read() {
    if (resumeOwedRemoval())
        co_return TokenStore::Loaded{};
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
        if (m_wish != wish)
            co_return TokenStore::Loaded{};
        if (!loaded.failure || !loaded.failure->silent)
            co_return loaded;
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

// Written to the disk before a sign-out returns: a process killed right after still owes it.
void TokenKeeper::setMarker(bool owed) {
    m_owedInMemory = owed;
    if (m_marker.isEmpty())
        return;
    if (!owed) {
        QFile::remove(m_marker);
        return;
    }
    if (QFileInfo::exists(m_marker))
        return;
    QDir().mkpath(QFileInfo(m_marker).absolutePath());
    QSaveFile file(m_marker);
    if (!file.open(QIODevice::WriteOnly) || file.write("owed\n") < 0 || !file.commit())
        qWarning("Keyring: the sign-out's pending removal could not be recorded in %s",
                 qUtf8Printable(m_marker));
}

} // namespace cadrel::core
