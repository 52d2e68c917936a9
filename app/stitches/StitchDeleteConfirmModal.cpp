/*
 * Asks for confirmation before a stitch is deleted and hands the decision back through a callback.
 * Callers go through present(), which opens the dialog without blocking, so the answer arrives
 * later in onConfirm. The Delete button and the confirm keys both lead to confirm(), which empties
 * the stored callback before running it and then accepts the dialog.
 */
#include "app/stitches/StitchDeleteConfirmModal.h"

#include "app/stitches/StitchStyle.h"
#include "theme/DialogReturnKey.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace cadrel::app {

StitchDeleteConfirmModal::StitchDeleteConfirmModal(std::function<void()> onConfirm, QWidget* parent)
    : QDialog(parent), m_onConfirm(std::move(onConfirm)) {
    theme::DialogReturnKey::guard(this);
    setObjectName(QStringLiteral("StitchDeleteConfirmModal"));
    setWindowTitle(QStringLiteral("Delete this stitch?"));
    setFixedWidth(380);
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("surface"));
    QWidget* body = layout->parentWidget();
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(
        StitchStyle::plainLabel(QStringLiteral("Delete this stitch?"), QStringLiteral("heading"), body));
    QLabel* message = StitchStyle::plainLabel(
        QStringLiteral(
            "The chained prompts won't be affected \u2014 only this stitch is removed. This can't be "
            "undone from the app."),
        QStringLiteral("secondary"), body);
    // The fixed width of 380 less the two 20 margins leaves 340 for the text, so the sentence has
    // to wrap.
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = StitchStyle::cancelButton(this, body);
    theme::DialogReturnKey::openOnSafeButton(cancel);
    buttons->addWidget(cancel);
    auto* remove = new QPushButton(QStringLiteral("Delete"), body);
    remove->setObjectName(QStringLiteral("danger"));
    connect(remove, &QPushButton::clicked, this, &StitchDeleteConfirmModal::confirm);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    StitchStyle::onConfirmKeys(this, [this] { confirm(); });
}

StitchDeleteConfirmModal* StitchDeleteConfirmModal::present(std::function<void()> onConfirm,
                                                            QWidget* parent) {
    // The dialog belongs to the caller's top-level window, so WindowModal blocks that whole
    // window. A null parent gives a dialog without an owner.
    auto* modal = new StitchDeleteConfirmModal(std::move(onConfirm), parent ? parent->window() : nullptr);
    // The dialog deletes itself on closing, so the returned pointer must not be kept past that.
    modal->setAttribute(Qt::WA_DeleteOnClose);
    modal->setWindowModality(Qt::WindowModal);
    modal->open();
    return modal;
}

void StitchDeleteConfirmModal::confirm() {
    // Once: a second Ctrl+Return while the sheet closes deletes nothing more.
    if (auto run = std::exchange(m_onConfirm, nullptr))
        run();
    accept();
}

} // namespace cadrel::app
