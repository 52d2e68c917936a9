/*
 * Exercises how pictures from the web are loaded, cached, shown and saved, using servers that run
 * inside the test. The loader keeps one phase per address. Image views and link cards start loads
 * through it and read that phase back, while the saver downloads with the network manager
 * directly. Most checks compare request counts with phases, so a picture that looks right but was
 * fetched twice still fails. Replies, timers and deferred work need the event loop, so tests wait
 * on a signal or a condition before they check a result.
 */
#include "ImageServer.h"

#include "app/outputs/ImageSaver.h"
#include "app/outputs/LinkCardGrid.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/outputs/RemoteImageView.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

using namespace cadrel::app;
using cadrel::test::ImageServer;
using Phase = cadrel::app::RemoteImageLoader::Phase;

namespace {

// GoogleTest builds a new fixture for each test, so request counts start at zero and the cache
// directory starts empty. Loaders and views are locals of the test body, so they are gone before
// the network manager and directory they were given.
class RemoteImages : public ::testing::Test {
protected:
    // Starts one load and waits for it to end. The wait accepts a finished signal for whichever
    // address comes first, so a caller should have no other load running on the same loader.
    Phase load(RemoteImageLoader& loader, const QUrl& url) {
        QSignalSpy finished(&loader, &RemoteImageLoader::finished);
        loader.request(url);
        // A request settled at once, such as a remembered failure or a refused scheme, has already
        // left the loading phase. Waiting then would run the full ten seconds and fail, because
        // the spy's wait needs a new signal.
        if (loader.phase(url) == Phase::loading) {
            EXPECT_TRUE(finished.wait(10'000));
        }
        return loader.phase(url);
    }

    ImageServer server;
    QNetworkAccessManager network;
    QTemporaryDir cache;
};

// A web server on 127.0.0.1 that reads requests and never answers them.
class SilentServer {
public:
    // Listening without a port number lets the system pick a free one, which url() reads back.
    // Tests running side by side therefore don't collide.
    SilentServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting clients, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connections.append(socket);
                // Requests are counted by their "GET " and nothing is written back, so a client
                // stays waiting until it aborts or times out. A connection reused for a second
                // request would raise the count without adding a socket.
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { requests += int(socket->readAll().count("GET ")); });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // True for an empty list as well, so wait for a request to arrive before relying on it.
    bool allClosed() const {
        return std::all_of(connections.begin(), connections.end(), [](const QTcpSocket* socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    }

    // The sockets are children of the server object and are kept after they disconnect, so their
    // state can still be read once the client has gone.
    QList<QTcpSocket*> connections;
    int requests = 0;

private:
    // Declared last and so destroyed first: its sockets go while the list and counter that their
    // handlers use still exist.
    QTcpServer m_server;
};

// The loader's network access manager, noting every address it is asked for.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QList<QUrl> asked;

protected:
    // Requests made through the manager pass through this hook. The address is noted before
    // sending, and repeats are kept, so a double fetch shows up in the list's length.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* data) override {
        asked.append(request.url());
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

QJsonArray linksWithFavicons(int count, const std::function<QUrl(int)>& favicon) {
    QJsonArray links;
    for (int i = 0; i < count; ++i)
        links.append(QJsonObject{{"url", QStringLiteral("https://site%1.test/page").arg(i)},
                                 {"favicon", favicon(i).toString()}});
    return links;
}

// The link cards of an output that show in its scroll area.
QList<LinkPreviewCard*> cardsInSight(const OutputView& output) {
    const QWidget* viewport = output.findChild<QScrollArea*>()->viewport();
    QList<LinkPreviewCard*> cards;
    // Only cards that exist at this moment are found. Mapping into viewport coordinates takes the
    // scroll position into account, and a card showing by a single pixel row counts as in sight.
    for (LinkPreviewCard* card : output.findChildren<LinkPreviewCard*>())
        if (QRect(card->mapTo(viewport, QPoint(0, 0)), card->size()).intersects(viewport->rect()))
            cards.append(card);
    return cards;
}

// The favicon addresses of `cards`, as text so a difference reads well.
std::set<std::string> faviconsOf(const QList<LinkPreviewCard*>& cards) {
    // A set, so order and repeats don't matter. A card without a favicon contributes an empty
    // text.
    std::set<std::string> favicons;
    for (const LinkPreviewCard* card : cards)
        favicons.insert(card->link().favicon.value_or(QString()).toStdString());
    return favicons;
}

// False for an empty list, so a wait on it cannot end before the first cards are built.
bool faviconsShown(const QList<LinkPreviewCard*>& cards) {
    for (const LinkPreviewCard* card : cards)
        for (const RemoteImageView* favicon : card->findChildren<RemoteImageView*>())
            if (favicon->phase() != Phase::loaded)
                return false;
    return !cards.isEmpty();
}

} // namespace

TEST_F(RemoteImages, ReportsLoadedOnlyForARealImageWithASuccessStatus) {
    RemoteImageLoader loader(&network, cache.path());
    const struct {
        const char* path;
        Phase phase;
    } cases[] = {
        {"/img/a.png", Phase::loaded}, {"/missing.png", Phase::failed}, {"/broken.png", Phase::failed},
        {"/page.png", Phase::failed},  {"/empty.png", Phase::failed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(loader, server.url(QString::fromLatin1(c.path))), c.phase) << c.path;
    EXPECT_EQ(loader.image(server.url(QStringLiteral("/img/a.png"))).size(), QSize(64, 48));

    // A failure holds for the session, asked for again or not, until the cache is cleared.
    const QUrl missing = server.url(QStringLiteral("/missing.png"));
    // Taken after the table above has made its own requests, so the checks below compare against
    // this number and not against zero.
    const int requests = server.requests();
    loader.request(missing);
    EXPECT_EQ(loader.phase(missing), Phase::failed);
    // The query is part of the address: "?other" names a picture that has not been asked for, and
    // it does not inherit the failure. Asking for a phase starts no load.
    EXPECT_EQ(loader.phase(server.url(QStringLiteral("/missing.png?other"))), Phase::idle);
    EXPECT_EQ(server.requests(), requests);
    // Clearing also forgets failures, so the address returns to idle and the next load costs
    // exactly one more request.
    loader.clearCache();
    EXPECT_EQ(loader.phase(missing), Phase::idle);
    EXPECT_EQ(load(loader, missing), Phase::failed);
    EXPECT_EQ(server.requests(), requests + 1);
}

TEST_F(RemoteImages, NeverFetchesLocalOrOtherSchemes) {
    RemoteImageLoader loader(&network, cache.path());
    // The file holds a real PNG, so its failure must come from the scheme and not from its
    // content.
    QFile local(cache.filePath(QStringLiteral("local.png")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(ImageServer::png());
    local.close();
    for (const QUrl& url :
         {QUrl::fromLocalFile(local.fileName()), QUrl(QStringLiteral("ftp://127.0.0.1/x.png")),
          QUrl(QStringLiteral("data:image/png;base64,AAAA"))})
        EXPECT_EQ(load(loader, url), Phase::failed) << url.toString().toStdString();
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(RemoteImages, DiskCacheServesALaterSessionAndClears) {
    const QUrl url = server.url(QStringLiteral("/img/cached.png"));
    {
        // The inner scope ends the first loader, so the second shares nothing with it but the
        // cache directory.
        RemoteImageLoader first(&network, cache.path());
        ASSERT_EQ(load(first, url), Phase::loaded);
    }
    RemoteImageLoader second(&network, cache.path());
    EXPECT_EQ(load(second, url), Phase::loaded);
    // Still one request after two loads: the second picture came from disk.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_GT(second.cacheSize(), 0);
    // Must drop both the loaded phase and the stored file. If the file stayed, the load below
    // would be served from disk and the count would remain at 1.
    second.clearCache();
    EXPECT_EQ(second.phase(url), Phase::idle);
    EXPECT_EQ(load(second, url), Phase::loaded);
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(RemoteImages, LoadsStartOnlyForCardsNearTheVisibleArea) {
    RemoteImageLoader loader(&network, cache.path());
    QJsonArray images;
    for (int i = 0; i < 60; ++i)
        images.append(server.url(QStringLiteral("/img/%1.png").arg(i)).toString());
    OutputView view(OutputsServices{loader});
    view.resize(480, 300); // two columns, a little more than one row in sight
    view.setValue(cadrel::core::OutputType::image, images);
    view.show();
    QSignalSpy finished(&loader, &RemoteImageLoader::finished);
    ASSERT_TRUE(finished.wait(10'000));
    // Each finished load starts a new half-second wait, so the loop ends once loading has gone
    // quiet.
    while (finished.wait(500)) {
    }
    const auto views = view.findChildren<RemoteImageView*>();
    qsizetype started = 0;
    for (RemoteImageView* image : views)
        started += image->phase() != Phase::idle;
    EXPECT_GT(started, 0);
    EXPECT_LE(started, 12); // the rows in sight and one viewport below, never all 60
    // The sixty addresses differ, so each started view accounts for one request.
    EXPECT_EQ(server.requests(), started);
}

// Scrolling past thousands of link cards must not leave their favicon requests queued: a load
// whose view is gone is dropped, and a view of the same address still showing asks again.
TEST_F(RemoteImages, ALoadWhoseViewIsGoneIsDropped) {
    SilentServer silent;
    const QUrl url = silent.url(QStringLiteral("/icon.png"));
    RemoteImageLoader loader(&network, cache.path());

    // Held by pointer so that the view can be destroyed in the middle of the test while the second
    // one lives on.
    auto first = std::make_unique<RemoteImageView>(loader);
    first->setUrl(url);
    first->resize(32, 32);
    first->show();
    // Sent, so the connection now waits for its answer and cannot serve another request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.requests == 1; }, 30'000));
    RemoteImageView second(loader); // the same favicon in another card, joining the load
    second.setUrl(url);
    second.resize(32, 32);
    second.show();
    EXPECT_EQ(second.phase(), Phase::loading);

    first.reset();
    // The dropped request's connection closes, and the view still showing asks again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The second request alone would not prove the drop. The first connection must also
            // have been closed, and since the server never closes one, that has to come from the
            // client.
            return silent.requests == 2 &&
                   silent.connections.first()->state() == QAbstractSocket::UnconnectedState;
        },
        30'000))
        << silent.requests << " requests, " << silent.connections.size() << " connections";
    EXPECT_EQ(second.phase(), Phase::loading);

    // Taking the address from the last interested view drops the load. The phase goes back to
    // idle, not failed, so a dropped load is not remembered as a failure.
    second.setUrl(std::nullopt);
    EXPECT_EQ(loader.phase(url), Phase::idle);
}

// Scrolling through a long links output fetches nothing for the cards it passes; where the view
// comes to rest, the cards in sight fetch their favicons and no others do.
TEST_F(RemoteImages, LinkCardsFetchFaviconsOnlyWhereTheViewRests) {
    RecordingNetwork recording;
    RemoteImageLoader loader(&recording, cache.path());
    OutputView output(OutputsServices{loader});
    output.resize(760, 600);
    output.setValue(cadrel::core::OutputType::links, linksWithFavicons(200, [&](int i) {
                        return server.url(QStringLiteral("/img/%1.png").arg(i));
                    }));
    output.show();
    // ASSERT_TRUE returns from this lambda only: after a time-out the test is marked failed, but
    // the lines following the call still run.
    const auto expectRestedOn = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return faviconsShown(cardsInSight(output)); }, 30'000));
        std::set<std::string> asked;
        for (const QUrl& url : recording.asked)
            asked.insert(url.toString().toStdString());
        // Equality checks both directions: no card in sight lacks its fetch, and no fetch belongs
        // to a card out of sight.
        EXPECT_EQ(asked, faviconsOf(cardsInSight(output)));
        EXPECT_EQ(recording.asked.size(), qsizetype(asked.size())) << "each favicon is fetched once";
    };
    expectRestedOn();

    // Page after page with a paint each, quicker than the view comes to rest.
    recording.asked.clear();
    QScrollBar* bar = output.findChild<QScrollArea*>()->verticalScrollBar();
    // Makes sure there are more than twenty pages to pass, so the cards at the end are far from
    // those already fetched at the top.
    ASSERT_GT(bar->maximum(), 20 * bar->pageStep());
    // The bar clamps to its maximum, so the last step may be shorter than a page and the loop
    // still ends.
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        // Delivers posted events such as layout requests without turning the full event loop, so
        // the view gets no pause in which to come to rest between pages.
        QCoreApplication::sendPostedEvents();
        output.repaint();
    }
    EXPECT_TRUE(recording.asked.isEmpty()) << recording.asked.size() << " favicons fetched while passing";
    expectRestedOn();
}

TEST_F(RemoteImages, ALinkCardLeavingTheViewDropsItsFaviconFetch) {
    SilentServer silent; // the first row's favicons never arrive
    RemoteImageLoader loader(&network, cache.path());
    OutputView output(OutputsServices{loader});
    output.resize(760, 600);
    output.setValue(cadrel::core::OutputType::links, linksWithFavicons(60, [&](int i) {
                        // Both servers get the same path for a given index. Only the first three
                        // cards are left hanging; the others are answered.
                        const QString path = QStringLiteral("/img/%1.png").arg(i);
                        return i < 3 ? silent.url(path) : server.url(path);
                    }));
    output.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.requests == 3; }, 30'000));
    auto* links = qobject_cast<LinksOutputView*>(output.renderer());
    LinkCardGrid* grid = links->grid();
    // The rest of the test relies on three columns: cards 0, 1 and 2 then fill the first row,
    // which matches the three unanswered favicons.
    ASSERT_EQ(LinkCardGrid::columnCount(grid->width()), 3);

    // Scrolled just past the first row: its cards stay built, their fetches are dropped.
    auto* scroll = output.findChild<QScrollArea*>();
    // The bottom of a QRect is its last row inside, so one more is the first row below it. A cell
    // at y 20 and 100 high has its bottom at 119, and scrolling to 120 hides it completely.
    scroll->verticalScrollBar()->setValue(grid->mapTo(scroll->widget(), grid->cellRect(0).bottomLeft()).y() +
                                          1);
    QCoreApplication::sendPostedEvents();
    // The card must still exist, otherwise the closed connections could be explained by its
    // destruction and not by its leaving the view.
    ASSERT_NE(grid->cardAt(0), nullptr);
    EXPECT_FALSE(cardsInSight(output).contains(grid->cardAt(0)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.allClosed(); }, 30'000));

    // Back where they show, they ask again once the view rests.
    scroll->verticalScrollBar()->setValue(0);
    // The counter keeps running: three requests from the first showing plus three from the second
    // make six.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.requests == 6; }, 30'000)) << silent.requests;
}

TEST_F(RemoteImages, SaveImageWritesOnlyARealDownloadedImage) {
    QTemporaryDir target;
    struct Case {
        const char* path;
        bool saved;
    } cases[] = {
        {"/img/photo.png", true}, {"/missing.png", false}, {"/broken.png", false},
        {"/page.png", false},     {"/empty.png", false},
    };
    for (const Case& c : cases) {
        QStringList asked;
        QStringList reports;
        // Takes the last part of the path, so "/img/photo.png" is written to "out-photo.png". The
        // differing name separates the chosen file from the suggested one checked below.
        const QString file =
            target.filePath(QStringLiteral("out-%1").arg(QString::fromLatin1(c.path).section('/', -1)));
        // The first callback stands in for the save dialog: it receives the suggested name and
        // returns the path to write. The second receives the message and details of a failure.
        ImageSaver saver(
            &network,
            [&](const QString& suggested) {
                asked.append(suggested);
                return file;
            },
            [&](const QString& message, const QString&) { reports.append(message); });
        const bool saved =
            cadrel::test::awaitTask(saver.save(server.url(QString::fromLatin1(c.path)).toString()));
        EXPECT_EQ(saved, c.saved) << c.path;
        EXPECT_EQ(QFile::exists(file), c.saved) << c.path;
        EXPECT_EQ(asked.size(), c.saved ? 1 : 0) << "no save dialog after a failed download: " << c.path;
        EXPECT_EQ(reports.size(), c.saved ? 0 : 1) << c.path;
        if (c.saved) {
            EXPECT_EQ(asked.first(), QStringLiteral("photo.png"));
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // Compared byte for byte, so the download must be written as received and not decoded
            // and encoded again.
            EXPECT_EQ(written.readAll(), ImageServer::png());
        }
    }
}

TEST_F(RemoteImages, SaveImageReportsTransportAndWriteFailures) {
    QStringList reports;
    bool asked = false;
    ImageSaver refused(
        &network,
        [&](const QString&) {
            asked = true;
            return QString();
        },
        [&](const QString& message, const QString&) { reports.append(message); });
    // A port nothing listens on: the connection is refused.
    EXPECT_FALSE(cadrel::test::awaitTask(refused.save(QStringLiteral("http://127.0.0.1:1/x.png"))));
    EXPECT_FALSE(asked);
    ASSERT_EQ(reports.size(), 1);
    // In the words every failure to reach a server is said in, not the network stack's.
    EXPECT_EQ(reports.first(),
              QStringLiteral("The image could not be downloaded. Can't reach the image's server. "
                             "Check your connection and try again."));

    // A server that takes the request and never answers: a time-out, said as one.
    reports.clear();
    SilentServer silent;
    // Short, so the test does not sit through a longer limit while the server stays silent.
    refused.setTransferTimeout(std::chrono::milliseconds(300));
    EXPECT_FALSE(cadrel::test::awaitTask(refused.save(silent.url(QStringLiteral("/slow.png")).toString())));
    EXPECT_FALSE(asked);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first(), QStringLiteral("The image could not be downloaded. The image's server did not "
                                              "answer in time."));

    // A file that cannot be written is said in plain words; the system's text goes to the details.
    const struct {
        // The first path lies in a folder that was never created, the second is itself an existing
        // folder. Each gives a different reason for the failed write.
        QString path;
        QString words;
    } unwritableCases[] = {
        {cache.filePath(QStringLiteral("no/such/folder/x.png")),
         QStringLiteral("The image could not be saved to x.png: the folder does not exist.")},
        {cache.path(), QStringLiteral("The image could not be saved to %1: a folder of that name is there.")
                           .arg(QFileInfo(cache.path()).fileName())},
    };
    for (const auto& c : unwritableCases) {
        QStringList details;
        reports.clear();
        ImageSaver unwritable(
            &network, [&](const QString&) { return c.path; },
            [&](const QString& message, const QString& detail) {
                reports.append(message);
                details.append(detail);
            });
        // This address downloads properly, so the one report must come from the writing step.
        EXPECT_FALSE(
            cadrel::test::awaitTask(unwritable.save(server.url(QStringLiteral("/img/x.png")).toString())));
        ASSERT_EQ(reports.size(), 1) << c.path.toStdString();
        EXPECT_EQ(reports.first(), c.words);
        // Checked before the next line because every text contains an empty one, which would make
        // that check fail for a misleading reason.
        EXPECT_FALSE(details.first().isEmpty()) << c.path.toStdString();
        EXPECT_FALSE(reports.first().contains(details.first())) << details.first().toStdString();
    }
}

// An address with no file name, with or without the trailing slash, gives image.png. Otherwise the
// last path part is used with %20 decoded to a blank, the query left out and the extension kept.
TEST(ImageSaverNames, SuggestedNameFallsBackToImagePng) {
    EXPECT_EQ(ImageSaver::suggestedName(QUrl(QStringLiteral("https://a.test"))), QStringLiteral("image.png"));
    EXPECT_EQ(ImageSaver::suggestedName(QUrl(QStringLiteral("https://a.test/"))),
              QStringLiteral("image.png"));
    EXPECT_EQ(ImageSaver::suggestedName(QUrl(QStringLiteral("https://a.test/p/cat%20one.webp?x=1"))),
              QStringLiteral("cat one.webp"));
}

TEST_F(RemoteImages, AFailedFaviconShowsTheGlobeInBothPlacesAfterOneRequest) {
    RemoteImageLoader loader(&network, cache.path());
    cadrel::core::OutputNormalizer::LinkItem link;
    link.url = QStringLiteral("https://a.test/page");
    link.favicon = server.url(QStringLiteral("/missing.png")).toString();
    LinkPreviewCard card(loader, link, 0);
    card.show();
    // The reply arrives through the event loop, which turns inside wait(), so the spy can be made
    // after the card is shown.
    QSignalSpy finished(&loader, &RemoteImageLoader::finished);
    ASSERT_TRUE(finished.wait(10'000));
    const auto favicons = card.findChildren<RemoteImageView*>();
    ASSERT_EQ(favicons.size(), 2);
    for (RemoteImageView* favicon : favicons)
        EXPECT_EQ(favicon->phase(), Phase::failed);
    card.repaint(); // painting again asks for nothing more
    // Two views of one address share a single load, and its remembered failure keeps the repaint
    // from starting another.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(RemoteImages, HoverShowsTheCardsCopyButton) {
    RemoteImageLoader loader(&network, cache.path());
    cadrel::core::OutputNormalizer::LinkItem link;
    link.url = QStringLiteral("not a url");
    link.image = QStringLiteral("ftp://127.0.0.1/preview.png"); // a preview layer, never fetched
    LinkPreviewCard card(loader, link, 2);
    card.show();
    EXPECT_FALSE(card.copyButton()->isVisible());
    const int restingY = card.y();
    // A made-up event, so the test does not depend on where the real pointer is. sendEvent
    // delivers it before returning, so the hover state can be checked on the next line.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.isHovering());
    EXPECT_TRUE(card.copyButton()->isVisible());
    QWidget* preview = card.copyButton()->parentWidget();
    // childAt returns the topmost visible child at a point, so this tests stacking order. The
    // button's geometry is already in its parent's coordinates and needs no mapping.
    EXPECT_EQ(preview->childAt(card.copyButton()->geometry().center()), card.copyButton())
        << "the copy button lies above the preview picture";
    EXPECT_EQ(card.y(), restingY - 1) << "lifted by one point";
    // Read straight after the event, so the new opacity must apply at once and not at the end of
    // an animation.
    EXPECT_DOUBLE_EQ(card.property("shadowOpacity").toReal(), 0.1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.copyButton()->isVisible());
    // Leaving must undo the lift exactly, or the card would creep upwards with each hover.
    EXPECT_EQ(card.y(), restingY);
    EXPECT_DOUBLE_EQ(card.property("shadowOpacity").toReal(), 0.04);
    EXPECT_EQ(server.requests(), 0) << "an address that does not parse loads nothing";
}
