#pragma once

#include "app/quickpanel/QuickPanelRanker.h"
#include "app/quickpanel/QuickPanelSearch.h"

#include <QKeySequence>
#include <QObject>

#include <optional>

namespace cadrel::app {

class PromptCopier;
class QuickPanelLibrary;

// The Quick Panel's state and keyboard decisions, without widgets: the query, the selected result,
// the "Copied" mark and whether the card shows the search or the fill form of one prompt. The
// controller answers its four requests (dismiss; dismiss and restore focus; open in main; action).
class QuickPanelModel : public QObject {
    Q_OBJECT
public:
    static constexpr int promptLimit = 8;
    static constexpr int dismissDelayMs = 350;
    static constexpr int fillModeHeight = 420;
    // The search card's height for seven results or more; it never grows past it.
    static constexpr int tallestSearchHeight = 92 + 64 * 7;

    enum class Message { none, signIn, loading, emptyLibrary, noMatches };

    QuickPanelModel(QuickPanelLibrary& library, PromptCopier& copier, QObject* parent = nullptr);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    const std::optional<QString>& selectedItemID() const { return m_selectedItemID; }
    void setSelectedItemID(std::optional<QString> id);
    const std::optional<qint64>& copiedID() const { return m_copiedID; }
    // The prompt the fill form shows; absent in search mode.
    const std::optional<qint64>& fillPromptID() const { return m_fillPromptID; }

    bool isSignedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);
    void setPulling(bool pulling);

    const QList<QuickPanelSearch::Section>& sections();
    std::optional<QuickPanelSearch::Item> selectedItem();
    int panelHeight();
    Message message();
    // "<n> prompts indexed", over every searchable prompt.
    QString indexedText();

    void moveSelection(int step);
    void activateSelection(Qt::KeyboardModifiers modifiers);
    void fillSelection();
    void handleEscape();
    // A chord shown beside an offered action runs that action; false when no action shows it.
    bool runActionShortcut(const QKeySequence& chord);
    // Ctrl+1 to Ctrl+9: the result at that place (from 1), counted as the arrows walk the list,
    // acts as a click on it. False when there is no such result.
    bool activateResultAt(int place);
    // Copies a prompt without variables and dismisses 0.35 s later.
    void copy(qint64 promptId);
    // A click on a row: selects it, then acts as Return with the modifiers held.
    void click(const QString& itemID, Qt::KeyboardModifiers modifiers);

    // The card appeared for the first time: select the first item when nothing is.
    void cardShown();
    // The controller showed the panel: back to the search, keeping query and selection.
    void didShow();
    // The fill form's outcomes.
    void fillCancelled();
    void fillCopied();

signals:
    void changed();
    void modeChanged();
    // The search field should take the keyboard focus.
    void searchFocusRequested();
    void dismissRequested();
    void dismissAndRestoreFocusRequested();
    void openInMainRequested(qint64 promptId);
    void openActionRequested(QuickPanelSearch::ActionID action);

private:
    void invalidate();
    void selectFirst();
    void setFillPromptID(std::optional<qint64> id);
    void setCopiedID(std::optional<qint64> id);
    void dismissAfterCopy(qint64 promptId, bool leaveFillMode);

    QuickPanelLibrary& m_library;
    PromptCopier& m_copier;
    QuickPanelRanker m_ranker;
    QString m_query;
    std::optional<QString> m_selectedItemID;
    std::optional<qint64> m_copiedID;
    std::optional<qint64> m_fillPromptID;
    bool m_signedIn = false;
    bool m_pulling = false;
    std::optional<QList<QuickPanelSearch::Section>> m_sections;
};

} // namespace cadrel::app
