#include "app/editor/UnsavedFormsQuestion.h"

#include "app/editor/PromptFormView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace cadrel::app {

QList<PromptFormView*> UnsavedFormsQuestion::forms(QWidget* within) {
    QList<PromptFormView*> all;
    const QWidgetList windows = within ? QWidgetList{within} : QApplication::topLevelWidgets();
    // A sheet is a window of its own and a child of the window it is over: each form once.
    const auto add = [&all](PromptFormView* form) {
        if (!all.contains(form))
            all.append(form);
    };
    for (QWidget* window : windows) {
        if (auto* form = qobject_cast<PromptFormView*>(window))
            add(form);
        for (PromptFormView* form : window->findChildren<PromptFormView*>())
            add(form);
    }
    return all;
}

PromptFormView* UnsavedFormsQuestion::formHoldingTypedText(QWidget* within) {
    for (PromptFormView* form : forms(within)) {
        if (form->holdsUnsavedChanges())
            return form;
    }
    return nullptr;
}

void UnsavedFormsQuestion::askThen(QWidget* within, std::function<void()> go) {
    PromptFormView* form = formHoldingTypedText(within);
    if (!form) {
        go();
        return;
    }
    // The question is put over the form it is about, brought into view (a window the tray hid).
    QWidget* window = form->window();
    window->show();
    window->raise();
    window->activateWindow();
    const QPointer<QWidget> scope = within;
    const bool everyWindow = !within;
    form->askToDiscard([scope, everyWindow, go = std::move(go)](bool discard) {
        if (!discard || (!everyWindow && !scope))
            return;
        // The next form, once this question is gone.
        QTimer::singleShot(0, qApp, [scope, go] { askThen(scope.data(), go); });
    });
}

} // namespace cadrel::app
