#include "app/shell/QuitWaitWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace cadrel::app {

QuitWaitWindow::QuitWaitWindow(const QString& objectName, const QString& words) {
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Quitting Cadrel"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(words, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(360);
    layout->addWidget(label);
    auto* progress = new QProgressBar(this);
    // How far the work has got is not known: the bar says that it goes on.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    layout->addWidget(progress);
}

} // namespace cadrel::app
