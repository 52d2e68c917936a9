#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt drops a style sheet it cannot parse with only a warning, and the widget silently loses every
// rule of it (fills, borders, colours): such a warning fails the running test.
void failOnBrokenStyleSheet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("Could not parse stylesheet")))
        ADD_FAILURE() << "Qt could not parse a style sheet: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Every test program runs as a Qt application with its own throw-away HOME and XDG folders,
// so nothing it writes (store, preferences, caches) touches the developer's or another test's.
int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/cadrel-test-XXXXXX");
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", root + "/run");
    qunsetenv("CRAPIBaseURL");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    previousHandler = qInstallMessageHandler(failOnBrokenStyleSheet);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
