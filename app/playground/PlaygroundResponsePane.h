#pragma once

#include "core/openrouter/GeneratedImage.h"
#include "theme/ElidedLabel.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace cadrel::app {

class PlaygroundController;
class PlaygroundHistoryPopover;
class PlaygroundModel;
class PlaygroundResponseTextView;
class SaveAsPromptSheet;
struct PlaygroundHistoryEntry;

// The response side of the Playground: the model's short name, a busy mark and the run summary,
// the run's text and images (or its error), and the ways out: copy, Save as Prompt, Save as
// Sample, the run history, and copy or save each image.
class PlaygroundResponsePane : public QWidget {
    Q_OBJECT

public:
    // While a response streams in, the pane is drawn again at most this often: a fast stream then
    // costs the window a few updates a second, whatever the size of its pieces.
    static constexpr int kStreamRefreshMs = 100;

    PlaygroundResponsePane(PlaygroundController& controller, QWidget* parent = nullptr);

    QLabel* modelName() const { return m_modelName; }
    QLabel* summary() const { return m_summary; }
    QToolButton* historyButton() const { return m_history; }
    QToolButton* saveAsPromptButton() const { return m_saveAsPrompt; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* saveAsSampleButton() const { return m_saveAsSample; }
    QStackedWidget* area() const { return m_area; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* noticeLabel() const { return m_notice; }
    PlaygroundResponseTextView* textView() const { return m_text; }
    PlaygroundHistoryPopover* historyPopover() const;
    SaveAsPromptSheet* saveSheet() const;

    void copyResponseText();
    void toggleHistory();
    void openSaveSheet(const PlaygroundHistoryEntry& entry);
    void copyImage(const core::GeneratedImage& image);
    void saveImage(const core::GeneratedImage& image);
    static QString proposedImageName(const QString& mimeType);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildArea();
    QWidget* imageItem(const core::GeneratedImage& image, QWidget* parent);
    void refresh();
    void textGrew();
    void refreshImages();
    void restyle();
    // The buttons go under the model and run summary when the pane cannot hold all in one row.
    void arrangeHeader();

    PlaygroundController& m_controller;
    PlaygroundModel& m_model;
    QBoxLayout* m_headerRow = nullptr;
    QWidget* m_headerButtons = nullptr;
    QLabel* m_modelName = nullptr;
    QProgressBar* m_busy = nullptr;
    theme::ElidedLabel* m_summary = nullptr;
    QToolButton* m_history = nullptr;
    QToolButton* m_saveAsPrompt = nullptr;
    QToolButton* m_copy = nullptr;
    QToolButton* m_saveAsSample = nullptr;
    QStackedWidget* m_area = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_notice = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_images = nullptr;
    QVBoxLayout* m_imageList = nullptr;
    QList<QUuid> m_shownImages;
    PlaygroundResponseTextView* m_text = nullptr;
    QPointer<PlaygroundHistoryPopover> m_popover;
    QPointer<SaveAsPromptSheet> m_sheet;
    bool m_copied = false;
};

} // namespace cadrel::app
