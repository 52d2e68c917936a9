/*
 * Registers factories and questions with the library window's view registry, which calls them
 * later. Each factory builds a prompt form and connects its saved and cancelled signals to the
 * state of the window that asked, so finishing a form changes that state and not the form itself.
 * The leave and sign-out questions let typed text hold up an action until the user has answered.
 */
#include "app/shell/EditorLibraryViews.h"

#include "app/editor/EditorServices.h"
#include "app/editor/PromptFormView.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibraryViewRegistry.h"
#include "app/library/LibraryWindowController.h"
#include "app/shell/SignOutQuestion.h"

#include <QPointer>

namespace cadrel::app {

// The factories keep their own copy of services, while the sign-out question keeps the addresses
// of the store and the Playground, so those two must outlive the registered question.
void EditorLibraryViews::registerInto(LibraryViewRegistry& views, const EditorServices& services,
                                      PlaygroundModel& playground) {
    using Mode = LibraryViewRegistry::DetailMode;
    views.setDetail(Mode::create,
                    [services](const LibraryViewRegistry::DetailRequest& request, QWidget* parent) {
                        // Only this guarded pointer goes into the handlers, never the request,
                        // which is valid just for the call. It turns null when the window state is
                        // destroyed first, and a late signal then does nothing.
                        QPointer<LibraryWindowState> state = &request.window.state();
                        auto* form = new PromptFormView(state->newPromptSeed(), services, parent);
                        QObject::connect(form, &PromptFormView::saved, form, [state](qint64 id) {
                            if (state)
                                state->newPromptSaved(id);
                        });
                        QObject::connect(form, &PromptFormView::cancelled, form, [state] {
                            if (state)
                                state->newPromptCancelled();
                        });
                        return form;
                    });
    views.setDetail(Mode::edit,
                    [services](const LibraryViewRegistry::DetailRequest& request, QWidget* parent) {
                        auto* form = new PromptFormView(request.prompt, services, parent);
                        QPointer<LibraryWindowState> state = &request.window.state();
                        // Saving and cancelling end an edit alike: clearing the ID leaves edit
                        // mode. The saved signal's ID is not needed, and Qt lets a handler take
                        // fewer arguments.
                        const auto done = [state] {
                            if (state)
                                state->setEditingPromptID(std::nullopt);
                        };
                        QObject::connect(form, &PromptFormView::saved, form, done);
                        QObject::connect(form, &PromptFormView::cancelled, form, done);
                        return form;
                    });
    // The form is replaced only once the user chose to throw away what was typed there.
    views.setLeaveQuestion(
        [](const QWidget* view) {
            // The detail column can hold other views too; for those the cast gives null and the
            // answer is that nothing is unsaved.
            const auto* form = qobject_cast<const PromptFormView*>(view);
            return form && form->holdsUnsavedChanges();
        },
        [](QWidget* view, std::function<void(bool discard)> answered) {
            auto* form = qobject_cast<PromptFormView*>(view);
            return form && form->askToDiscard(std::move(answered));
        });
    // Passes on what signing out will do as go, for the question to run.
    views.setSignOutQuestion([store = &services.store, playground = &playground](std::function<void()> go) {
        SignOutQuestion::askThen(*store, *playground, std::move(go));
    });
}

} // namespace cadrel::app
