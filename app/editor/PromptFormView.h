#pragma once

#include "app/editor/EditorServices.h"
#include "app/library-model/NewPromptSeed.h"
#include "core/ai/SuggestImprovementsResult.h"
#include "core/store/CachedPrompt.h"
#include "theme/LongTextEdit.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace cadrel::app {

class ModelPickerField;
class PromptFormController;
class PromptFormModel;
class SuggestImprovementsErrorBanner;
class SuggestImprovementsPanel;
class TypingPlace;

// The prompt form: a new prompt (from a seed) or an edit of a cached prompt, with its title, body
// and variable count, AI help, sample output and its generation, tags, advanced fields and, when
// editing, the version note. It reports only through saved(id) and cancelled(); whoever shows it
// closes it.
class PromptFormView : public QWidget {
    Q_OBJECT

public:
    PromptFormView(const NewPromptSeed& seed, EditorServices services, QWidget* parent = nullptr);
    PromptFormView(core::CachedPromptPtr editing, EditorServices services, QWidget* parent = nullptr);

    PromptFormModel& model() const { return *m_model; }
    PromptFormController& controller() const { return *m_controller; }

    QLabel* heading() const { return m_heading; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* descriptionField() const { return m_description; }
    theme::LongTextEdit* bodyEditor() const { return m_body; }
    QLabel* bodyStatus() const { return m_bodyStatus; }
    theme::LongTextEdit* outputEditor() const { return m_output; }
    QToolButton* generateButton() const { return m_generate; }
    // Under the sample output: a failed run's error, or why a run was cut off.
    QLabel* generateMessage() const { return m_generateMessage; }
    QLineEdit* tagField() const { return m_tagField; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* versionSection() const { return m_versionSection; }
    QLineEdit* versionNoteField() const { return m_versionNote; }
    QWidget* advancedFields() const { return m_advancedFields; }
    // The generation setup (model and "Generate"); open while shown.
    QFrame* generateSetup() const { return m_setup; }
    ModelPickerField* generateModelPicker() const { return m_setupModel; }
    // The suggestions on show (null without an answer) and the line of a failed request.
    SuggestImprovementsPanel* suggestionsPanel() const { return m_suggestions; }
    SuggestImprovementsErrorBanner* suggestError() const { return m_suggestError; }
    QStringList shownTags() const { return m_shownTags; }
    // The form's style sheet (on its inner content), for the current appearance.
    QString currentStyleSheet() const;

    // Escape, the close button and Cancel: closes the form (cancelled()) at once when that loses
    // nothing typed, otherwise only once the user chose to discard it.
    void requestClose();
    // Asks whether to throw away what was typed, unless closing loses nothing (false, no answer).
    // `answered` hears true once the user chose "Discard", false on "Keep Editing" or Escape, which
    // give the keyboard back to the field in the form the user was last in.
    bool askToDiscard(std::function<void(bool discard)> answered);
    // Whether closing the form now would throw away what was typed: no save holds it.
    bool holdsUnsavedChanges() const;
    // Whether the typed text would be lost if the form went now: as holdsUnsavedChanges, but a save
    // still waiting for the service counts too (nothing says yet that it will keep the text).
    bool holdsTextNoSaveKept() const;

signals:
    void saved(qint64 id);
    void cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PromptFormView(PromptFormModel* model, EditorServices services, QWidget* parent);
    void arrangeNarrow();
    void build();
    QWidget* buildHeader();
    QWidget* buildTitleSection();
    QWidget* buildPromptSection();
    QWidget* buildOutputTypeSection();
    QWidget* buildOutputSection();
    QWidget* buildTagsSection();
    QWidget* buildAdvancedSection();
    QWidget* buildVersionSection();
    QWidget* buildBottomBar();
    void buildSetup();
    void openSetup();
    QWidget* advancedField(const QString& caption, const QString& placeholder, QString* target,
                           QLineEdit** field);

    // Shows the model's state again (cheap; the rebuilt parts only when they differ).
    void refresh();
    void showSaveError(const std::optional<QString>& error);
    void refreshPromptSection();
    void refreshOutputSections();
    // Streamed sample output, put in at the end of whatever the editor holds (never by resetting it).
    void appendStreamed(const QString& text);
    void insertPendingOutput();
    void refreshTags();
    void refreshSuggestions();
    void refreshTagSuggestions();
    // An AI answer's panel with its title row (the "cached" mark, the close button).
    std::pair<QFrame*, QVBoxLayout*> suggestionPanel(const QString& title, bool cached,
                                                     const QString& closeTip,
                                                     const std::function<void()>& onClose);
    void restyle();
    static void setInvalid(QWidget* field, bool invalid);
    static void setFlag(QWidget* widget, const char* name, bool on);

    PromptFormModel* m_model;
    PromptFormController* m_controller;
    QPointer<QMessageBox> m_discardQuestion;
    QPointer<QPushButton> m_discardButton;
    // Where "Keep Editing" gives the keyboard back.
    TypingPlace* m_typingPlace = nullptr;
    bool m_discarding = false;
    bool m_syncing = false;
    QWidget* m_styled = nullptr;

    QLabel* m_heading = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_titleError = nullptr;
    theme::LongTextEdit* m_body = nullptr;
    QLabel* m_bodyStatus = nullptr;
    QToolButton* m_fill = nullptr;
    QToolButton* m_suggest = nullptr;
    QLabel* m_metaMessage = nullptr;
    SuggestImprovementsErrorBanner* m_suggestError = nullptr;
    QLabel* m_outdatedHint = nullptr;
    QVBoxLayout* m_suggestionsBox = nullptr;
    std::optional<std::pair<core::SuggestImprovementsResult, QString>> m_shownSuggestion;
    SuggestImprovementsPanel* m_suggestions = nullptr;
    QList<QToolButton*> m_typeChips;
    QToolButton* m_generate = nullptr;
    theme::LongTextEdit* m_output = nullptr;
    QLabel* m_generateMessage = nullptr;
    // Streamed text not yet in the editor, and the pacing of its insertion.
    QString m_pendingOutput;
    QTimer* m_outputPacing = nullptr;
    QElapsedTimer m_sinceInsert;
    qint64 m_lastInsertMs = 0;
    QFrame* m_setup = nullptr;
    ModelPickerField* m_setupModel = nullptr;
    QPushButton* m_setupGenerate = nullptr;
    QToolButton* m_suggestTags = nullptr;
    QFrame* m_tagBox = nullptr;
    QLineEdit* m_tagField = nullptr;
    QStringList m_shownTags;
    QLabel* m_tagError = nullptr;
    QVBoxLayout* m_tagSuggestionsBox = nullptr;
    std::optional<QString> m_shownTagSuggestionKey;
    QToolButton* m_disclosure = nullptr;
    QLabel* m_dot = nullptr;
    QWidget* m_advancedFields = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_modelField = nullptr;
    QLineEdit* m_sourceField = nullptr;
    QCheckBox* m_nsfw = nullptr;
    QWidget* m_versionSection = nullptr;
    QLineEdit* m_versionNote = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_saveError = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QHBoxLayout* m_centring = nullptr;
    QHBoxLayout* m_bottomRow = nullptr;
    QLabel* m_saveHint = nullptr;
};

} // namespace cadrel::app
