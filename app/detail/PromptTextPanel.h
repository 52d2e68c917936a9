#pragma once

#include "core/ai/SuggestImprovementsResult.h"
#include "theme/LongTextEdit.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::app {

class PromptBodyTextView;
class SuggestImprovementsErrorBanner;

// The Prompt tab: counts and view switches, the body (hidden behind an overlay while sensitive,
// read-only and marked, as wrapped prose, or in its in-place editor), AI suggestions, the source
// link and the dates line. It shows and collects; the detail view decides and saves.
class PromptTextPanel : public QWidget {
    Q_OBJECT

public:
    explicit PromptTextPanel(QWidget* parent = nullptr);

    // The body is only replaced when the text differs, so re-showing the same prompt is cheap.
    void setPrompt(const core::CachedPrompt& prompt, bool revealed);
    void setFontSize(double size);

    void beginInlineEdit(const QString& text);
    void closeInlineEdit();
    bool isEditingInline() const;
    QString inlineDraft() const;
    void showSaved(bool shown);

    void setSuggestState(bool loading, const std::optional<core::SuggestImprovementsResult>& result,
                         const std::optional<QString>& error, const QString& errorDetail,
                         const QString& originalPrompt);
    void setFavicon(const QPixmap& icon);

    PromptBodyTextView* body() const { return m_body; }
    theme::LongTextEdit* inlineEditor() const { return m_inlineEditor; }
    QToolButton* sizeChip() const { return m_size; }
    QToolButton* variablesChip() const { return m_variables; }
    QToolButton* wrapToggle() const { return m_wrap; }
    QToolButton* suggestButton() const { return m_suggest; }
    QPushButton* overlay() const { return m_overlay; }
    QToolButton* sourceLink() const { return m_source; }
    QLabel* metadata() const { return m_metadata; }
    QLabel* sizeSummaryLabel() const { return m_sizeSummary; }
    SuggestImprovementsErrorBanner* suggestError() const { return m_suggestError; }
    QWidget* suggestionsPanel() const { return m_suggestions; }
    bool wrapMode() const { return m_wrapMode; }
    bool charMode() const { return m_charMode; }

signals:
    void variablesRequested();
    void suggestRequested();
    void revealRequested();
    void bodyDoubleClicked();
    void inlineSaveRequested();
    void inlineCancelRequested();
    void suggestionApplied(const QString& improved);
    void suggestionsDismissed();
    // Only ever an http or https address.
    void sourceOpenRequested(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader();
    // The view switches go under the counts when the panel cannot hold both in one row.
    void arrangeHeader();
    QWidget* buildEditor();
    void refreshCounts();
    void countVariables();
    void showVariableCount(qsizetype distinctVariables);
    void showBody();
    void restyle();

    QToolButton* m_size;
    QToolButton* m_variables;
    QToolButton* m_wrap;
    QToolButton* m_suggest;
    QStackedWidget* m_bodyStack;
    QPushButton* m_overlay;
    QBoxLayout* m_headerRow = nullptr;
    QWidget* m_headerCounts = nullptr;
    QWidget* m_headerSwitches = nullptr;
    QLabel* m_overlayIcon = nullptr;
    QLabel* m_overlayTitle = nullptr;
    QLabel* m_overlayCaption = nullptr;
    QWidget* m_bodyFrame;
    PromptBodyTextView* m_body;
    theme::LongTextEdit* m_prose;
    QLabel* m_saved;
    QWidget* m_editor;
    theme::LongTextEdit* m_inlineEditor;
    QVBoxLayout* m_suggestSlot;
    QWidget* m_suggestions = nullptr;
    SuggestImprovementsErrorBanner* m_suggestError;
    QToolButton* m_source;
    QLabel* m_metadata;
    QLabel* m_sizeSummary;

    QString m_text;
    QString m_summary;
    QString m_chars;
    std::optional<QUrl> m_sourceUrl;
    QPixmap m_favicon;
    bool m_nsfw = false;
    bool m_revealed = false;
    bool m_wrapMode = false;
    bool m_charMode = false;
    bool m_hasResult = false;
    bool m_loading = false;
    double m_fontSize = 14;
    quint64 m_countGeneration = 0;
};

} // namespace cadrel::app
