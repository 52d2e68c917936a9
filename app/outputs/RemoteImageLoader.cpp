/*
 * Fetches web images and keeps them in two caches, telling listeners through finished() when a
 * load ends. request() tries memory, then disk, then the network; finish() decodes the reply and
 * either keeps the bytes on disk and the picture in memory, or records a failure. phase() derives
 * the state of an address from m_images, m_failed and m_loading, so these must be up to date
 * before finished() is emitted. On a disk hit or a refused address, listeners hear finished()
 * before request() returns.
 */
#include "app/outputs/RemoteImageLoader.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

#include <memory>

namespace cadrel::app {
namespace {

constexpr qint64 kDiskCacheBytes = 256LL * 1024 * 1024;
constexpr int kMemoryCacheKilobytes = 96 * 1024;
constexpr int kTransferTimeoutMs = 60'000;

// Images larger than this on either side are scaled down while decoding: a grid card or the
// lightbox never needs more, and a huge picture would otherwise fill the memory cache alone.
constexpr int kMaxSide = 2400;

// A picture over the limit keeps its proportions: 4800 x 3600 is decoded at 2400 x 1800. Where the
// format cannot tell its size beforehand, it is decoded in full. Unreadable bytes give a null
// image, which the callers treat as a failure.
QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide))
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

// In kilobytes, the unit of the limit given to m_images. At four bytes a pixel, 2400 x 1800 costs
// 16875, so five fit in 98304 and a sixth evicts the least recently used. The floor of 1 keeps
// tiny pictures from counting as free.
int costOf(const QImage& image) {
    return std::max<int>(1, int(image.sizeInBytes() / 1024));
}

} // namespace

RemoteImageLoader::RemoteImageLoader(QNetworkAccessManager* network, const QString& cacheDirectory,
                                     QObject* parent)
    : QObject(parent), m_network(network), m_disk(new QNetworkDiskCache(this)),
      m_images(kMemoryCacheKilobytes) {
    m_disk->setCacheDirectory(cacheDirectory);
    m_disk->setMaximumCacheSize(kDiskCacheBytes);
}

RemoteImageLoader::~RemoteImageLoader() = default;

QString RemoteImageLoader::defaultCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/cadrel/images");
}

void RemoteImageLoader::request(const QUrl& url) {
    if (phase(url) != Phase::idle)
        return;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        !m_network) {
        m_failed.insert(qHash(url));
        emit finished(url);
        return;
    }
    if (loadFromDisk(url)) {
        emit finished(url);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The network manager's own cache is bypassed both ways: the disk was just tried above, and
    // store() saves the bytes itself once they have decoded.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_loading.insert(url, reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void RemoteImageLoader::abandon(const QUrl& url) {
    QNetworkReply* reply = m_loading.take(url);
    if (!reply)
        return;
    // Disconnected first because abort() emits the reply's finished signal at once, and finish()
    // would then record the address as failed. Since finish() no longer runs, the reply is deleted
    // here.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    // Queued: the caller is usually a view being destroyed, perhaps beside another view of the
    // same address in the same card.
    QMetaObject::invokeMethod(
        this, [this, url] { emit finished(url); }, Qt::QueuedConnection);
}

RemoteImageLoader::Phase RemoteImageLoader::phase(const QUrl& url) const {
    if (m_images.contains(url))
        return Phase::loaded;
    if (m_failed.contains(qHash(url)))
        return Phase::failed;
    // A decoded image evicted from memory loads again (from disk) when it is asked for.
    return m_loading.contains(url) ? Phase::loading : Phase::idle;
}

QImage RemoteImageLoader::image(const QUrl& url) const {
    const QImage* image = m_images.object(url);
    return image ? *image : QImage();
}

void RemoteImageLoader::clearCache() {
    m_disk->clear();
    m_images.clear();
    m_failed.clear();
    // Loads in flight keep going and still report their end.
}

void RemoteImageLoader::forgetAll() {
    // A copy of the keys, as abandon() removes entries from m_loading during the loop.
    const QList<QUrl> loading = m_loading.keys();
    for (const QUrl& url : loading)
        abandon(url);
    clearCache();
}

qint64 RemoteImageLoader::cacheSize() const {
    return m_disk->cacheSize();
}

void RemoteImageLoader::finish(QNetworkReply* reply) {
    reply->deleteLater();
    // The address asked for, not the one reached after redirects, because m_loading and the caches
    // are keyed by it.
    const QUrl url = reply->request().url();
    m_loading.remove(url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image = decode(bytes);
    if (image.isNull()) {
        m_failed.insert(qHash(url));
    } else {
        store(url, bytes);
        remember(url, image);
    }
    emit finished(url);
}

bool RemoteImageLoader::loadFromDisk(const QUrl& url) {
    std::unique_ptr<QIODevice> device(m_disk->data(url));
    if (!device)
        return false;
    const QImage image = decode(device->readAll());
    if (image.isNull()) {
        // An entry that does not decode is dropped, and request() goes on to fetch the address
        // from the network.
        m_disk->remove(url);
        return false;
    }
    remember(url, image);
    return true;
}

void RemoteImageLoader::store(const QUrl& url, const QByteArray& bytes) {
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    // Without a device the picture lives in memory only. Otherwise insert() takes the device over,
    // so it is not deleted here.
    QIODevice* device = m_disk->prepare(meta);
    if (!device)
        return;
    device->write(bytes);
    m_disk->insert(device);
}

void RemoteImageLoader::remember(const QUrl& url, const QImage& image) {
    m_images.insert(url, new QImage(image), costOf(image));
}

} // namespace cadrel::app
