#pragma once

#include "app/output-editing/OutputEditingServices.h"
#include "app/output-editing/SampleOutputDraft.h"
#include "core/store/CachedPrompt.h"
#include "core/sync/EditorStamp.h"
#include "theme/LongTextEdit.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace cadrel::theme {
class AccentButton;
class OutputTypeBadge;
} // namespace cadrel::theme

namespace cadrel::app {

class ImageListEditor;
class MixedBlocksEditor;
class OutputView;

// A prompt's sample output in the detail view's output tab. Reading mode draws the stored output
// with its renderer (Copy and Edit in the header) or an empty state offering "Add Sample Output";
// edit mode shows an editor card with one buffer per output type and saves online: the service
// takes the whole prompt with the new output, and only its answer reaches the store. A failed
// save, a conflict included, is shown under the editor and keeps the edit.
class SampleOutputView : public QWidget {
    Q_OBJECT
public:
    SampleOutputView(OutputEditingServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr);

    void copySampleOutput();
    void beginEditing();
    void cancelEditing();
    QCoro::Task<> save();
    void formatJSON();
    // The picker's choice (as if the user picked it).
    void selectEditorType(core::OutputType type);

    bool isEditing() const { return m_editing; }
    bool isSaving() const { return m_saving; }
    // The open editor's output as the user would copy it, when it is not what the editor opened on
    // (nothing typed, or the editor closed: none).
    std::optional<QString> textNoSaveKept() const;
    std::optional<QString> saveError() const { return m_saveError; }
    bool isSavedMarkShown() const;
    SampleOutputDraft& draft() { return m_draft; }

    OutputView* outputView() const { return m_output; }
    QWidget* emptyState() const { return m_empty; }
    theme::LongTextEdit* textBox() const { return m_textBox; }
    theme::LongTextEdit* urlBox() const { return m_urlBox; }
    ImageListEditor* imageEditor() const { return m_images; }
    QWidget* editorCard() const { return m_card; }

signals:
    void saveFinished();

public slots:
    void refresh();

private:
    // The output, or the empty state when there is none (the editor while editing).
    void showContentState();
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    QWidget* makeEditorCard();
    void showEditorOf(core::OutputType type);
    void setSaveError(std::optional<QString> message);
    void setSaving(bool saving);
    void showSavedMark();

    OutputEditingServices m_services;
    core::CachedPromptPtr m_prompt;
    SampleOutputDraft m_draft;
    bool m_editing = false;
    // The stamp the edit goes out on: another device's change of the sample output under the open
    // editor is refused by the service instead of being replaced unseen; the user's own never is.
    std::unique_ptr<core::EditorStamp> m_openedOn;
    // What a save would have sent had nothing been changed since the editor opened.
    SampleOutputDraft::Saved m_openedDraft{core::OutputType::text, std::nullopt};
    bool m_saving = false;
    std::optional<QString> m_saveError;

    theme::OutputTypeBadge* m_badge = nullptr;
    QLabel* m_saved = nullptr;
    QToolButton* m_copy = nullptr;
    QToolButton* m_edit = nullptr;
    OutputView* m_output = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    QWidget* m_card = nullptr;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_language = nullptr;
    QToolButton* m_format = nullptr;
    theme::AccentButton* m_saveButton = nullptr;
    QStackedWidget* m_editors = nullptr;
    theme::LongTextEdit* m_textBox = nullptr;
    QWidget* m_urlPage = nullptr;
    theme::LongTextEdit* m_urlBox = nullptr;
    QLabel* m_urlHelp = nullptr;
    ImageListEditor* m_images = nullptr;
    MixedBlocksEditor* m_blocks = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace cadrel::app
