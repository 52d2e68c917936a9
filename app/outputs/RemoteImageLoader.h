#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QNetworkDiskCache;
class QNetworkReply;

namespace cadrel::app {

// Loads the images that sample outputs show from the web, on the application's one network access
// manager. Decoded images stay in a small memory cache; downloaded bytes go to a disk cache under
// the XDG cache folder that only this loader uses, so service traffic is never written there.
// Only http and https addresses are fetched. Main thread only.
class RemoteImageLoader : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, loading, loaded, failed };

    RemoteImageLoader(QNetworkAccessManager* network, const QString& cacheDirectory,
                      QObject* parent = nullptr);
    ~RemoteImageLoader() override;

    // The folder under $XDG_CACHE_HOME where the application keeps downloaded images.
    static QString defaultCacheDirectory();

    // Starts a load unless the image is loaded, loading or has failed in this session.
    void request(const QUrl& url);
    // The view that asked for `url` no longer shows it: a load still under way is dropped, so
    // scrolling past thousands of images leaves no queue of requests nobody waits for. Views still
    // showing the image hear `finished` (queued) with the phase back at idle and ask again.
    void abandon(const QUrl& url);
    Phase phase(const QUrl& url) const;
    QImage image(const QUrl& url) const;

    // Empties the disk and memory caches and forgets failures (the settings' "Clear image cache").
    void clearCache();
    // A session's end: the loads under way are dropped, so none lands in the cache afterwards, and
    // the caches are emptied.
    void forgetAll();
    qint64 cacheSize() const;

    QNetworkAccessManager* network() const { return m_network; }

signals:
    // The load of `url` ended, loaded or failed.
    void finished(const QUrl& url);

private:
    void finish(QNetworkReply* reply);
    bool loadFromDisk(const QUrl& url);
    void store(const QUrl& url, const QByteArray& bytes);
    void remember(const QUrl& url, const QImage& image);

    QPointer<QNetworkAccessManager> m_network;
    QNetworkDiskCache* m_disk;
    QCache<QUrl, QImage> m_images;
    // Failed addresses are kept only as their hashes: offline, a long list of links fails one
    // favicon per host, and thousands of addresses would outweigh the list itself. (Two addresses
    // of the same 64-bit hash would share a failure: one shows its placeholder.)
    QSet<size_t> m_failed;
    // Loads under way.
    QHash<QUrl, QNetworkReply*> m_loading;
};

} // namespace cadrel::app
