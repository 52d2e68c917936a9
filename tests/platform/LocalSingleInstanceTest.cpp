#include "app/platform/LocalSingleInstance.h"
#include "app/platform/FrameReader.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using cadrel::app::FrameReader;
using cadrel::app::InstanceAnswer;
using cadrel::app::InstanceReply;
using cadrel::app::InstanceRequest;
using cadrel::app::LocalSingleInstance;
using Role = cadrel::app::SingleInstance::Role;

namespace {

sockaddr_un socketAddress(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(),
                qMin<size_t>(encoded.size(), sizeof(address.sun_path) - 1));
    return address;
}

// What a crashed instance leaves behind: a socket file nobody listens on.
bool createStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

InstanceRequest linkRequest(const char* link) {
    InstanceRequest request;
    request.links = {QString::fromLatin1(link)};
    return request;
}

class LocalSingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Each test has its own socket, so tests running side by side never meet.
    QString serverName() const { return m_dir.filePath(QStringLiteral("instance")); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LocalSingleInstanceTest, SecondStartForwardsItsRequestsToTheFirst) {
    LocalSingleInstance first(serverName());
    ASSERT_EQ(first.start(), Role::primary);
    QSignalSpy received(&first, &LocalSingleInstance::requestReceived);

    LocalSingleInstance second(serverName());
    ASSERT_EQ(second.start(), Role::secondary);

    InstanceRequest saveSelection;
    saveSelection.saveSelection = true;
    saveSelection.selectedText = QStringLiteral("text selected\nelsewhere");
    EXPECT_TRUE(QCoro::waitFor(second.forward(linkRequest("cadrel://reset-password?token=t1"))));
    EXPECT_TRUE(QCoro::waitFor(second.forward(saveSelection)));

    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0][0].value<InstanceRequest>(), linkRequest("cadrel://reset-password?token=t1"));
    EXPECT_EQ(received[1][0].value<InstanceRequest>(), saveSelection);
    EXPECT_EQ(first.start(), Role::primary);
}

// A handler that defers its answer (a selection being saved) decides what the other start hears;
// one that never answers does not keep that start waiting past its deadline.
TEST_F(LocalSingleInstanceTest, DeferredAnswerReachesTheForwardingStart) {
    LocalSingleInstance first(serverName());
    ASSERT_EQ(first.start(), Role::primary);
    QString failure;
    QObject::connect(&first, &LocalSingleInstance::requestReceived,
                     [&failure](const InstanceRequest&, InstanceReply* reply) {
                         reply->defer();
                         QTimer::singleShot(50, reply, [reply, &failure] {
                             reply->finish(failure.isEmpty() ? std::nullopt : std::optional(failure));
                         });
                     });
    LocalSingleInstance second(serverName());
    ASSERT_EQ(second.start(), Role::secondary);
    InstanceRequest save;
    save.saveSelection = true;
    save.selectedText = QStringLiteral("text");

    EXPECT_EQ(QCoro::waitFor(second.forward(save)).status, InstanceAnswer::Status::done);
    failure = QStringLiteral("Couldn't save the selected text: Storage is full");
    const InstanceAnswer refused = QCoro::waitFor(second.forward(save));
    EXPECT_EQ(refused.status, InstanceAnswer::Status::failed);
    EXPECT_EQ(refused.message, failure);
}

TEST_F(LocalSingleInstanceTest, ForwardFailsWhenNoInstanceRuns) {
    LocalSingleInstance lonely(serverName());
    EXPECT_FALSE(QCoro::waitFor(lonely.forward(linkRequest("cadrel://x"))));
}

TEST_F(LocalSingleInstanceTest, NextStartAfterTheFirstQuitBecomesPrimary) {
    {
        LocalSingleInstance first(serverName());
        ASSERT_EQ(first.start(), Role::primary);
    }
    LocalSingleInstance next(serverName());
    EXPECT_EQ(next.start(), Role::primary);
}

TEST_F(LocalSingleInstanceTest, StaleSocketFromACrashIsReplaced) {
    ASSERT_TRUE(createStaleSocket(serverName()));

    LocalSingleInstance restarted(serverName());
    ASSERT_EQ(restarted.start(), Role::primary);
    QSignalSpy received(&restarted, &LocalSingleInstance::requestReceived);

    LocalSingleInstance second(serverName());
    ASSERT_EQ(second.start(), Role::secondary);
    EXPECT_TRUE(QCoro::waitFor(second.forward(linkRequest("cadrel://after-crash"))));
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LocalSingleInstanceTest, SocketIsOpenToItsUserOnly) {
    LocalSingleInstance instance(serverName());
    ASSERT_EQ(instance.start(), Role::primary);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(serverName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(LocalSingleInstanceTest, DropsOversizedAndMalformedMessages) {
    LocalSingleInstance instance(serverName());
    ASSERT_EQ(instance.start(), Role::primary);
    QSignalSpy received(&instance, &LocalSingleInstance::requestReceived);

    const QByteArray bad[] = {
        QByteArray::fromHex("7fffffff") + QByteArray(1024, 'x'),
        *FrameReader::encode("not json"),
        *FrameReader::encode(R"({"links":"cadrel://x"})"),
    };
    for (const QByteArray& bytes : bad) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        ASSERT_TRUE(socket.waitForConnected(5000));
        QSignalSpy disconnected(&socket, &QLocalSocket::disconnected);
        socket.write(bytes);
        ASSERT_TRUE(disconnected.wait(10000));
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_EQ(received.size(), 0);

    // The server is still there for well-formed requests.
    LocalSingleInstance second(serverName());
    EXPECT_TRUE(QCoro::waitFor(second.forward(linkRequest("cadrel://still-serving"))));
    EXPECT_EQ(received.size(), 1);
}

// A large selection (10 MB) is handed over whole; one beyond the frame limit still reaches the
// running instance, without its text and marked as left out, so the user can be told.
TEST_F(LocalSingleInstanceTest, LargeSelectionsArriveAndOversizedOnesAreAnnounced) {
    LocalSingleInstance first(serverName());
    ASSERT_EQ(first.start(), Role::primary);
    QSignalSpy received(&first, &LocalSingleInstance::requestReceived);
    LocalSingleInstance second(serverName());
    ASSERT_EQ(second.start(), Role::secondary);

    InstanceRequest large;
    large.saveSelection = true;
    large.selectedText = QString("0123456789").repeated(1024 * 1024);
    EXPECT_TRUE(QCoro::waitFor(second.forward(large)));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].value<InstanceRequest>(), large);

    InstanceRequest oversized;
    oversized.saveSelection = true;
    oversized.links = {QStringLiteral("cadrel://kept")};
    oversized.selectedText = QString(LocalSingleInstance::maxRequestSize, QLatin1Char('a'));
    EXPECT_TRUE(QCoro::waitFor(second.forward(oversized)));
    ASSERT_EQ(received.size(), 2);
    const InstanceRequest announced = received[1][0].value<InstanceRequest>();
    EXPECT_TRUE(announced.saveSelection);
    EXPECT_TRUE(announced.selectionTooLarge);
    EXPECT_TRUE(announced.selectedText.isEmpty());
    EXPECT_EQ(announced.links, oversized.links);
}

TEST_F(LocalSingleInstanceTest, RefusesAPeerOfAnotherUser) {
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    LocalSingleInstance instance(serverName());
    ASSERT_EQ(instance.start(), Role::primary);
    QSignalSpy received(&instance, &LocalSingleInstance::requestReceived);

    // Open the file-system doors, so that only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(serverName()).constData(), 0777), 0);

    const QByteArray frame = *FrameReader::encode(linkRequest("cadrel://from-someone-else").toJson());
    const sockaddr_un address = socketAddress(serverName());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        if (::write(fd, frame.constData(), frame.size()) != frame.size())
            ::_exit(5);
        char reply[16];
        ::_exit(::read(fd, reply, sizeof(reply)) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: setuid, 4: connect, 5: write";
    EXPECT_EQ(received.size(), 0);
}

TEST(LocalSingleInstanceName, IsPerUserInTheRuntimeFolder) {
    const QString name = LocalSingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("/cadrel-%1").arg(::getuid()))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR"))) << name.toStdString();
}
