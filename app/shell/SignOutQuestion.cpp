#include "app/shell/SignOutQuestion.h"

#include "app/common/AppNotifications.h"
#include "app/common/AppWindows.h"
#include "app/editor/UnsavedFormsQuestion.h"
#include "app/playground/PlaygroundModel.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SignOut.h"
#include "theme/DialogReturnKey.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace cadrel::app {

void SignOutQuestion::askThen(core::LibraryStore& store, PlaygroundModel& playground,
                              std::function<void()> go) {
    UnsavedFormsQuestion::askThen(nullptr,
                                  [store = QPointer<core::LibraryStore>(&store),
                                   playground = QPointer<PlaygroundModel>(&playground), go = std::move(go)] {
                                      // The Playground's text is let go only once the sign-out goes ahead:
                                      // staying signed in at the question that follows keeps it typed, to be
                                      // asked about or offered again.
                                      const auto discarded = std::make_shared<bool>(false);
                                      const auto signOut = [playground, discarded, go] {
                                          if (*discarded && playground)
                                              playground->letTypedTextGo();
                                          go();
                                      };
                                      const auto unsentThenGo = [store, signOut] {
                                          // Counted once the forms and the Playground are answered: a drain
                                          // may have sent some meanwhile.
                                          const int unsent = store ? core::SignOut::unsentChanges(*store) : 0;
                                          if (unsent == 0)
                                              signOut();
                                          else
                                              askAboutUnsent(unsent, signOut);
                                      };
                                      if (playground)
                                          askAboutPlayground(*playground, [discarded, unsentThenGo] {
                                              *discarded = true;
                                              unsentThenGo();
                                          });
                                      else
                                          unsentThenGo();
                                  });
}

void SignOutQuestion::askAboutPlayground(PlaygroundModel& playground, std::function<void()> go) {
    if (!playground.holdsTypedText()) {
        go();
        return;
    }
    // The question is put over the text it is about: the library window, brought into view (the
    // tray may have hidden it) and showing its Playground.
    QWidget* over = AppWindows::mainWindow();
    if (over) {
        if (over->isMinimized())
            over->showNormal();
        else
            over->show();
        over->raise();
        over->activateWindow();
        AppNotifications::post(AppNotification::openPlaygroundPane);
    } else {
        over = QApplication::activeWindow();
    }
    const QString title = QStringLiteral("Discard your Playground text?");
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, over);
    box->setObjectName(QStringLiteral("playgroundTextQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    // Return presses neither button: the text is thrown away only when the user says so by name.
    theme::DialogReturnKey::guard(box);
    box->setInformativeText(
        QStringLiteral("What you typed in the Playground is not kept once you sign out."));
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    box->setEscapeButton(keep);
    QObject::connect(box, &QMessageBox::finished, box, [box, discard, go = std::move(go)] {
        if (box->clickedButton() == discard)
            go();
    });
    box->open();
}

void SignOutQuestion::askAboutUnsent(int count, std::function<void()> go) {
    const QString title = QStringLiteral("Sign out and lose your unsent changes?");
    QWidget* over = QApplication::activeWindow();
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, over);
    box->setObjectName(QStringLiteral("unsentChangesQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    // Return presses neither button: the changes are thrown away only when the user says so by name.
    theme::DialogReturnKey::guard(box);
    box->setInformativeText(
        (count == 1
             ? QStringLiteral("1 change you made here has not reached the service yet.")
             : QStringLiteral("%1 changes you made here have not reached the service yet.").arg(count)) +
        QStringLiteral(
            " Signing out removes this computer's copy of your library, and these changes with it. "
            "Stay signed in to let Cadrel send them once the service can be reached."));
    QPushButton* signOut = box->addButton(QStringLiteral("Sign Out Anyway"), QMessageBox::DestructiveRole);
    QPushButton* stay = box->addButton(QStringLiteral("Stay Signed In"), QMessageBox::RejectRole);
    box->setEscapeButton(stay);
    QObject::connect(box, &QMessageBox::finished, box, [box, signOut, go = std::move(go)] {
        if (box->clickedButton() == signOut)
            go();
    });
    box->open();
}

} // namespace cadrel::app
