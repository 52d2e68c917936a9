/*
 * Runs the hand-over between program starts through a Unix domain socket in a temporary folder.
 * The instance that finds nobody listening becomes primary and emits requestReceived with the
 * request and a reply object; a later one becomes secondary, forwards its request as a
 * length-prefixed JSON frame and waits for the answer. Both ends usually live in this process, so
 * waiting for the forwarding coroutine has to run the event loop that also serves the primary.
 * Where another user or many simultaneous peers are needed, a forked child talks to the socket
 * with plain system calls and reports through its exit code.
 */
#include "app/platform/LocalSingleInstance.h"
#include "app/platform/FrameReader.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
    // A path that is too long is cut, so that the last byte of the zeroed sun_path stays as the
    // terminator.
    std::memcpy(address.sun_path, encoded.constData(),
                qMin<size_t>(encoded.size(), sizeof(address.sun_path) - 1));
    return address;
}

// What a crashed instance leaves behind: a socket file nobody listens on.
bool createStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = socketAddress(path);
    // bind creates the socket file and closing the descriptor does not remove it. As listen was
    // never called, connecting to the path is refused.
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
    // The socket path is built from this folder, so the test stops here if it could not be
    // created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Each test has its own socket, so tests running side by side never meet.
    QString serverName() const { return m_dir.filePath(QStringLiteral("instance")); }

    // Outlives the instances, which are local to the test bodies, and removes the folder when the
    // fixture is destroyed.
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
    // The wait runs the event loop, in which the first instance accepts the connection, reads the
    // frame and answers.
    EXPECT_TRUE(QCoro::waitFor(second.forward(linkRequest("cadrel://reset-password?token=t1"))));
    EXPECT_TRUE(QCoro::waitFor(second.forward(saveSelection)));

    ASSERT_EQ(received.size(), 2);
    // Each spy entry holds the signal's arguments: the request at index 0, the reply object at
    // index 1.
    EXPECT_EQ(received[0][0].value<InstanceRequest>(), linkRequest("cadrel://reset-password?token=t1"));
    EXPECT_EQ(received[1][0].value<InstanceRequest>(), saveSelection);
    // Starting the primary again must not make it find its own socket and turn secondary.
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
                         // Keeps the reply open after the handler returns. A reply that is not
                         // deferred counts as success, which the tests that merely spy on the
                         // signal rely on.
                         reply->defer();
                         // The reply is the timer's context object, so the callback does not run
                         // if the reply is destroyed within the 50 ms.
                         QTimer::singleShot(50, reply, [reply, &failure] {
                             // No value means success, a string is the failure message. The
                             // variable is captured by reference, so setting it between the two
                             // forwards changes the second answer.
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
    // With no socket at the path, the answer must convert to false rather than leave the caller
    // waiting.
    EXPECT_FALSE(QCoro::waitFor(lonely.forward(linkRequest("cadrel://x"))));
}

TEST_F(LocalSingleInstanceTest, NextStartAfterTheFirstQuitBecomesPrimary) {
    {
        // The inner scope destroys the first instance, which has to free the path for the next
        // one.
        LocalSingleInstance first(serverName());
        ASSERT_EQ(first.start(), Role::primary);
    }
    LocalSingleInstance next(serverName());
    EXPECT_EQ(next.start(), Role::primary);
}

TEST_F(LocalSingleInstanceTest, StaleSocketFromACrashIsReplaced) {
    ASSERT_TRUE(createStaleSocket(serverName()));

    LocalSingleInstance restarted(serverName());
    // bind fails on a path that already exists, so start has to get the dead file out of the way
    // to become primary.
    ASSERT_EQ(restarted.start(), Role::primary);
    QSignalSpy received(&restarted, &LocalSingleInstance::requestReceived);

    LocalSingleInstance second(serverName());
    ASSERT_EQ(second.start(), Role::secondary);
    EXPECT_TRUE(QCoro::waitFor(second.forward(linkRequest("cadrel://after-crash"))));
    EXPECT_EQ(received.size(), 1);
}

// What a start asks before anything else, to know whether it will only hand its request on: true
// only while an instance listens, not for a socket left by a crash nor once the instance is gone.
TEST_F(LocalSingleInstanceTest, ListeningIsToldOnlyWhileAnInstanceRuns) {
    EXPECT_FALSE(LocalSingleInstance::instanceListens(serverName()));
    ASSERT_TRUE(createStaleSocket(serverName()));
    EXPECT_FALSE(LocalSingleInstance::instanceListens(serverName()));
    {
        LocalSingleInstance running(serverName());
        ASSERT_EQ(running.start(), Role::primary);
        EXPECT_TRUE(LocalSingleInstance::instanceListens(serverName()));
        // The probe leaves the instance serving the next start as before.
        QSignalSpy received(&running, &LocalSingleInstance::requestReceived);
        LocalSingleInstance second(serverName());
        ASSERT_EQ(second.start(), Role::secondary);
        EXPECT_TRUE(QCoro::waitFor(second.forward(linkRequest("cadrel://after-probe"))));
        EXPECT_EQ(received.size(), 1);
    }
    EXPECT_FALSE(LocalSingleInstance::instanceListens(serverName()));
}

TEST_F(LocalSingleInstanceTest, SocketIsOpenToItsUserOnly) {
    LocalSingleInstance instance(serverName());
    ASSERT_EQ(instance.start(), Role::primary);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(serverName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask picks the permission bits of group and others: mode 0600 gives 0 here, 0640 would
    // give 040.
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(LocalSingleInstanceTest, DropsOversizedAndMalformedMessages) {
    LocalSingleInstance instance(serverName());
    ASSERT_EQ(instance.start(), Role::primary);
    QSignalSpy received(&instance, &LocalSingleInstance::requestReceived);

    // The first message announces about 2 GiB but brings 1 KiB, so it has to be refused by its
    // header. The second is a proper frame that is not JSON, the third is JSON with links of the
    // wrong type.
    const QByteArray bad[] = {
        QByteArray::fromHex("7fffffff") + QByteArray(1024, 'x'),
        *FrameReader::encode("not json"),
        *FrameReader::encode(R"({"links":"cadrel://x"})"),
    };
    for (const QByteArray& bytes : bad) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        ASSERT_TRUE(socket.waitForConnected(5000));
        // Set up before the write, so that the disconnect cannot be missed.
        QSignalSpy disconnected(&socket, &QLocalSocket::disconnected);
        socket.write(bytes);
        ASSERT_TRUE(disconnected.wait(10000));
        // The connection is closed without a single byte of answer.
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_EQ(received.size(), 0);

    // The server is still there for well-formed requests.
    LocalSingleInstance second(serverName());
    // forward works without a start call before it.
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
    // 10 characters times 1,048,576 make 10,485,760.
    large.selectedText = QString("0123456789").repeated(1024 * 1024);
    EXPECT_TRUE(QCoro::waitFor(second.forward(large)));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].value<InstanceRequest>(), large);

    InstanceRequest oversized;
    oversized.saveSelection = true;
    oversized.links = {QStringLiteral("cadrel://kept")};
    // The text alone uses up the whole limit at one byte per character, so the JSON around it
    // pushes the request beyond.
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
    // Connecting takes search permission on the folder and write permission on the socket file;
    // both are now open to other users.
    ASSERT_EQ(::chmod(QFile::encodeName(serverName()).constData(), 0777), 0);

    // Frame and address are built before the fork, so the child has nothing to allocate.
    const QByteArray frame = *FrameReader::encode(linkRequest("cadrel://from-someone-else").toJson());
    const sockaddr_un address = socketAddress(serverName());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed before the user, because setgid is no longer permitted once root has
    // been given up.
    if (child == 0) {
        // Only system calls from here on: the parent has threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        if (::write(fd, frame.constData(), frame.size()) != frame.size())
            ::_exit(5);
        // connect and write can succeed before the server has looked at its peer, since the kernel
        // queues both. Reading tells the outcome: end of file or an error gives exit code 0, any
        // answer gives 1.
        char reply[16];
        ::_exit(::read(fd, reply, sizeof(reply)) > 0 ? 1 : 0);
    }
    int status = 0;
    // Polls with WNOHANG so the event loop keeps running; a blocking waitpid would stop the server
    // the child is waiting for.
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

namespace {

// Returns one figure from a line such as "VmRSS: 12345 kB": the field name is cut off, the rest
// trimmed and split at the space, which leaves 12345. The name has to include its colon. Gives 0
// if the file cannot be opened or has no such line.
long statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// GCC announces its sanitizers through macros, Clang through __has_feature. That test sits in a
// nested #if because a compiler without __has_feature could not parse it.
bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Size of the arrays on the child's stack, so the number of clients must not exceed it.
constexpr int maxClients = 256;

// `clients` local clients connect at once and send `frame` side by side, then wait for their
// answers. Runs in a forked child, so only system calls and no allocation: exits 0 when every
// client was answered.
[[noreturn]] void sendFromManyClients(const sockaddr_un& address, const QByteArray& frame, int clients) {
    int fds[maxClients];
    qsizetype sent[maxClients] = {};
    bool answered[maxClients] = {};
    pollfd polled[maxClients];
    for (int k = 0; k < clients; ++k) {
        fds[k] = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Connecting is still blocking, so a full backlog makes the client wait instead of fail;
        // the socket turns non-blocking afterwards.
        if (::connect(fds[k], reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ::_exit(4);
        ::fcntl(fds[k], F_SETFL, ::fcntl(fds[k], F_GETFL) | O_NONBLOCK);
    }
    int open = clients;
    while (open > 0) {
        nfds_t count = 0;
        for (int k = 0; k < clients; ++k) {
            // A client waits for room to write until its frame is out, and from then on for
            // something to read.
            if (!answered[k])
                polled[count++] = {fds[k], short(sent[k] < frame.size() ? POLLOUT : POLLIN), 0};
        }
        // A minute in which no client can move on ends the child with code 6.
        if (::poll(polled, count, 60000) <= 0)
            ::_exit(6);
        for (int k = 0, p = 0; k < clients; ++k) {
            if (answered[k])
                continue;
            // polled holds just the unanswered clients, in order of k. p advances for those alone,
            // which keeps each entry matched to its client.
            const pollfd& entry = polled[p++];
            if (entry.revents == 0)
                continue;
            if (sent[k] < frame.size()) {
                // At most 64 KiB per turn, so the clients advance side by side instead of one
                // finishing before the next.
                const ssize_t wrote = ::write(fds[k], frame.constData() + sent[k],
                                              size_t(std::min<qsizetype>(frame.size() - sent[k], 64 * 1024)));
                if (wrote < 0 && errno != EAGAIN)
                    ::_exit(5);
                // A write refused with EAGAIN returns -1 and adds nothing; the client tries again
                // in the next round.
                sent[k] += std::max<ssize_t>(wrote, 0);
                continue;
            }
            char reply[256];
            // Bytes of an answer are discarded; the end of the connection is what takes a client
            // out of the loop.
            const ssize_t got = ::read(fds[k], reply, sizeof(reply));
            if (got == 0 || (got < 0 && errno != EAGAIN)) {
                answered[k] = true;
                --open;
            }
        }
    }
    ::_exit(0);
}

} // namespace

// Many local clients sending large selections at once: what the running instance holds for them
// stays within its bound while they send, every selection arrives whole, and the memory is given
// back when they are done.
TEST_F(LocalSingleInstanceTest, ManyLargeClientsAreHeldWithinABoundAndGivenBack) {
    constexpr int clients = 150;
    LocalSingleInstance instance(serverName());
    ASSERT_EQ(instance.start(), Role::primary);

    InstanceRequest request;
    request.saveSelection = true;
    // 16 characters times 262,144 make 4 MiB per client, so 150 clients bring about 600 MiB.
    // Staying below the 200 MiB checked at the end therefore takes holding clients back, not
    // buffering them all.
    request.selectedText = QString("0123456789abcdef").repeated(256 * 1024);
    const QByteArray frame = *FrameReader::encode(request.toJson(), LocalSingleInstance::maxRequestSize);
    int received = 0;
    int whole = 0;
    // Compares and counts on arrival. A signal spy would keep every request and spoil the memory
    // figures.
    QObject::connect(&instance, &LocalSingleInstance::requestReceived, &instance,
                     [&](const InstanceRequest& got, InstanceReply*) {
                         ++received;
                         whole += got == request ? 1 : 0;
                     });

    // Taken after the request and its frame were built, so the test's own copies are part of the
    // baseline.
    const long residentBefore = statusKilobytes("VmRSS:");
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here resets the peak in VmHWM to the current resident size; otherwise
    // the peak of an earlier test could be measured.
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const sockaddr_un address = socketAddress(serverName());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        sendFromManyClients(address, frame, clients);
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 300000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "4: connect, 5: write, 6: no progress";
    EXPECT_EQ(received, clients);
    EXPECT_EQ(whole, clients);
    EXPECT_LE(instance.peakBufferedBytes(), LocalSingleInstance::maxBufferedSize);
    // The child may exit before the instance has let go of its last buffers, so this waits for
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return instance.bufferedBytes() == 0; }, 30000));
    // Objects passed to deleteLater are freed by a later turn of the event loop; this destroys
    // them before memory is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The sanitizers' allocators keep freed memory on purpose; the figures mean something without.
    if (underSanitizer())
        return;
    // The figures are in KiB, so one MiB is 1024 of them and the peak may grow by 204,800.
    const long mib = 1024;
    EXPECT_LT(statusKilobytes("VmHWM:") - residentBefore, 200 * mib) << "peak while the clients sent";
    EXPECT_LT(statusKilobytes("VmRSS:") - residentBefore, 64 * mib) << "kept after they were done";
}
