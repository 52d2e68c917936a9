#include "app/shell/DetailUnsavedEdits.h"

#include "app/detail/PromptDetailView.h"

#include <QApplication>

namespace cadrel::app {

QList<UnsavedEdit> DetailUnsavedEdits::collect() {
    QList<PromptDetailView*> views;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (PromptDetailView* view : top->findChildren<PromptDetailView*>()) {
            // A sheet is a window of its own and a child of the window it is over: each view once.
            if (!views.contains(view))
                views.append(view);
        }
    }
    QList<UnsavedEdit> edits;
    for (const PromptDetailView* view : std::as_const(views)) {
        if (!view->prompt())
            continue;
        const QList<PromptDetailView::TypedText> typed = view->textNoSaveKept();
        if (typed.isEmpty())
            continue;
        UnsavedEdit edit;
        edit.heading = UnsavedEdit::changesTo(view->prompt()->title());
        for (const PromptDetailView::TypedText& field : typed)
            edit.fields.append({field.label, field.text});
        edit.saveWasWaiting = view->isSavingSampleOutput();
        edits.append(std::move(edit));
    }
    return edits;
}

} // namespace cadrel::app
