/*
 * Runs an HTTP server on a thread of its own and answers a fixed set of paths with an image or a
 * chosen kind of failure. The constructor registers the handlers, binds a port and returns only
 * once the server is running, so a URL can be requested straight away. The destructor stops the
 * server and then joins the thread.
 */
#include "ImageServer.h"

#include <QBuffer>
#include <QImage>

#include <httplib.h>

#include <csignal>
#include <thread>

namespace cadrel::test {

struct ImageServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

QByteArray ImageServer::png() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(94, 92, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ImageServer::ImageServer() : d(std::make_unique<Impl>()) {
    // Writing to a connection the client has closed raises SIGPIPE, which would end the whole test
    // process. The setting is process-wide and stays after this object is gone.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string body = png().toStdString();
    // Handlers run on the server's threads and reach this object through the captured pointer,
    // hence the atomic counter.
    auto count = [this] { ++m_requests; };
    // One request per connection: nothing keeps a worker busy when the server stops.
    d->server.set_keep_alive_max_count(1);
    d->server.Get(R"(/img/.*)", [body, count](const httplib::Request&, httplib::Response& res) {
        count();
        res.set_content(body, "image/png");
    });
    d->server.Get("/missing.png", [count](const httplib::Request&, httplib::Response& res) {
        count();
        res.status = 404;
        res.set_content("<html>not found</html>", "text/html");
    });
    d->server.Get("/broken.png", [count](const httplib::Request&, httplib::Response& res) {
        count();
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    d->server.Get("/page.png", [count](const httplib::Request&, httplib::Response& res) {
        count();
        res.set_content("<html><body>a web page, not an image</body></html>", "text/html");
    });
    d->server.Get("/empty.png", [count](const httplib::Request&, httplib::Response& res) {
        count();
        res.set_content("", "image/png");
    });
    // Binding before the thread starts makes the port known here, and letting the system pick it
    // avoids clashes between parallel test runs.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    d->thread = std::thread([impl = d.get()] { impl->server.listen_after_bind(); });
    while (!d->server.is_running())
        std::this_thread::yield();
}

ImageServer::~ImageServer() {
    // Stopping makes the blocking listen call return; joining first would wait forever. Both must
    // finish before the members that the handlers use are destroyed.
    d->server.stop();
    d->thread.join();
}

QUrl ImageServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path));
}

} // namespace cadrel::test
