#include "app/shell/QuitWaitWindow.h"

#include "theme/DialogReturnKey.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

QuitWaitWindow::QuitWaitWindow(const QString& objectName, const QString& words) {
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Quitting Cadrel"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_words = new QLabel(words, this);
    m_words->setTextFormat(Qt::PlainText);
    m_words->setWordWrap(true);
    m_words->setMinimumWidth(360);
    layout->addWidget(m_words);
    auto* progress = new QProgressBar(this);
    // How far the work has got is not known: the bar says that it goes on.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    layout->addWidget(progress);
}

void QuitWaitWindow::offerQuitAnyway() {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* quit = buttons->addButton(QStringLiteral("Quit Anyway"), QDialogButtonBox::DestructiveRole);
    layout()->addWidget(buttons);
    theme::DialogReturnKey::guard(this);
    // The window opens with the focus on its words, not on the one button, which gives up.
    m_words->setFocusPolicy(Qt::TabFocus);
    m_words->setFocus();
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace cadrel::app
