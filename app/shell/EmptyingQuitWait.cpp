#include "app/shell/EmptyingQuitWait.h"

#include "core/store/LibraryStore.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {

void EmptyingQuitWait::holdQuit(core::LibraryStore& store) {
    if (!store.emptyingRuns())
        return;
    EmptyingQuitWait wait;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &wait, [&wait] { wait.show(); });
    later.start(moment);
    QEventLoop loop;
    QObject::connect(&store, &core::LibraryStore::emptyingEnded, &loop, &QEventLoop::quit);
    // One that ends starts no other by itself; one started meanwhile (the erase's retry) is waited
    // for too.
    while (store.emptyingRuns())
        loop.exec();
}

EmptyingQuitWait::EmptyingQuitWait() {
    setObjectName(QStringLiteral("emptyingQuitWait"));
    setWindowTitle(QStringLiteral("Quitting Cadrel"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* words = new QLabel(QStringLiteral("Cadrel is erasing the signed-out account's library from this "
                                            "computer and quits as soon as that is done."),
                             this);
    words->setTextFormat(Qt::PlainText);
    words->setWordWrap(true);
    words->setMinimumWidth(360);
    layout->addWidget(words);
    auto* progress = new QProgressBar(this);
    // How far the rebuild of the file has got is not known: the bar says that work goes on.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    layout->addWidget(progress);
}

} // namespace cadrel::app
