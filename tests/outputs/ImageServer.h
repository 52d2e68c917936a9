#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

namespace cadrel::test {

// A small web server on 127.0.0.1 for image tests: "/img/<name>.png" answers a real PNG,
// "/missing.png" 404, "/broken.png" 500, "/page.png" an HTML page with status 200 and
// "/empty.png" an empty 200 answer. It counts the requests it served.
class ImageServer {
public:
    ImageServer();
    ~ImageServer();

    QUrl url(const QString& path) const;
    int requests() const { return m_requests; }
    static QByteArray png();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::atomic<int> m_requests{0};
};

} // namespace cadrel::test
