#pragma once

#include "app/ai/AIServices.h"
#include "core/store/CachedPrompt.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QVBoxLayout;

namespace cadrel::app {

class AIToolPane;

// Four AI tools over one prompt, one tab each. Each tab's pane is created when the tab is chosen
// and discarded when another is, so coming back starts it afresh; a request still running then
// completes without showing anything.
class AIToolsSheet : public QDialog {
    Q_OBJECT
public:
    enum class Tab { suggest, draft, enrich, variants };

    // Shows a prompt the Draft tab created (its "Open"); the sheet closes first.
    using OpenPrompt = std::function<void(qint64)>;

    AIToolsSheet(AIServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr,
                 OpenPrompt openPrompt = {});

    // Presents the sheet window-modal over parent's window; it deletes itself when closed.
    static AIToolsSheet* open(AIServices services, core::CachedPromptPtr prompt, QWidget* parent,
                              OpenPrompt openPrompt = {});

    static QString title(Tab tab);
    static QString symbol(Tab tab);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    AIToolPane* pane() const { return m_pane; }
    QAbstractButton* tabButton(Tab tab) const;
    QPushButton* closeButton() const { return m_close; }

private:
    QWidget* buildHeader(QWidget* body);
    QWidget* buildTabPicker(QWidget* body);
    AIToolPane* makePane(Tab tab);

    AIServices m_services;
    core::CachedPromptPtr m_prompt;
    OpenPrompt m_openPrompt;
    Tab m_tab = Tab::suggest;
    QButtonGroup* m_tabs = nullptr;
    QPushButton* m_close = nullptr;
    QVBoxLayout* m_paneSlot = nullptr;
    AIToolPane* m_pane = nullptr;
};

} // namespace cadrel::app
