/*
 * Opens the prompt form in a dialog, for a stored prompt or a new one, and passes on the id once
 * it is saved. The ways in meet in present(), which hands the form to the dialog, connects its
 * signals and installs this object as the dialog's event filter. From then on the filter lets the
 * form answer a close or an Escape.
 */
#include "app/editor/PromptEditorSheets.h"

#include "app/editor/PromptFormModel.h"
#include "app/editor/PromptFormView.h"
#include "core/store/LibraryStore.h"
#include "theme/DialogReturnKey.h"

#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace cadrel::app {

PromptEditorSheets::PromptEditorSheets(EditorServices services, QObject* parent)
    : PromptEditorOpener(parent), m_services(services) {}

void PromptEditorSheets::editPrompt(qint64 id, QWidget* over) {
    const core::CachedPromptPtr prompt = m_services.store.prompt(id);
    // The id may no longer be in the store; then no sheet opens.
    if (!prompt)
        return;
    present(new PromptFormView(prompt, m_services), over);
}

void PromptEditorSheets::newPrompt(QWidget* over) {
    presentNew(NewPromptSeed::blank(), over);
}

PromptFormView* PromptEditorSheets::presentNew(const NewPromptSeed& seed, QWidget* over) {
    return present(new PromptFormView(seed, m_services), over);
}

PromptFormView* PromptEditorSheets::present(PromptFormView* form, QWidget* over) {
    auto* sheet = new QDialog(over ? over->window() : nullptr);
    theme::DialogReturnKey::guard(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->setWindowTitle(form->model().heading());
    sheet->resize(720, 640);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog owns the form from here. It must stay a direct child, as eventFilter() looks no
    // deeper.
    form->setParent(sheet);
    layout->addWidget(form);
    connect(form, &PromptFormView::saved, this, [this, sheet](qint64 id) {
        // This close passes through eventFilter() as well, so a form that still held unsaved
        // changes here would be asked again.
        sheet->close();
        emit promptSaved(id);
    });
    connect(form, &PromptFormView::cancelled, sheet, &QDialog::close);
    sheet->installEventFilter(this);
    sheet->show();
    return form;
}

bool PromptEditorSheets::eventFilter(QObject* watched, QEvent* event) {
    const bool closing = event->type() == QEvent::Close;
    const bool escape = event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (!closing && !escape)
        return false;
    auto* form = watched->findChild<PromptFormView*>(QString(), Qt::FindDirectChildrenOnly);
    if (!form || (closing && !form->holdsUnsavedChanges()))
        return false;
    // An ignored close event leaves the dialog open, and returning true keeps an Escape from
    // QDialog, which would reject the dialog.
    event->ignore();
    form->requestClose();
    return true;
}

} // namespace cadrel::app
