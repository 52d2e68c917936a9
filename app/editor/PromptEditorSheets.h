#pragma once

#include "app/common/PromptEditorOpener.h"
#include "app/editor/EditorServices.h"
#include "app/library-model/NewPromptSeed.h"

namespace cadrel::app {

class PromptFormView;

// Presents the prompt form as a window-modal sheet of 720 x 640 over another window; the sheet
// closes (and is deleted) on the form's Save or Cancel, and closing it ends the form.
class PromptEditorSheets : public PromptEditorOpener {
    Q_OBJECT

public:
    explicit PromptEditorSheets(EditorServices services, QObject* parent = nullptr);

    void editPrompt(qint64 id, QWidget* over) override;
    void newPrompt(QWidget* over) override;
    // The sheet's form (for a seed of one's own); null when nothing could be shown.
    PromptFormView* present(PromptFormView* form, QWidget* over);
    PromptFormView* presentNew(const NewPromptSeed& seed, QWidget* over);

protected:
    // Closing a sheet by its window, or by an Escape no field of the form took, asks first as the
    // form's own Escape does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorServices m_services;
};

} // namespace cadrel::app
