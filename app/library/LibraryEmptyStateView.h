#pragma once

#include "app/library/LibraryEmptyState.h"
#include "app/library/WelcomeButton.h"

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace cadrel::app {

class WelcomeHint;

// The placeholder shown in place of an empty prompt list: one layout per LibraryEmptyState kind.
// It holds no state of its own; every button calls the state's callback.
class LibraryEmptyStateView : public QWidget {
    Q_OBJECT

public:
    explicit LibraryEmptyStateView(LibraryEmptyState state, QWidget* parent = nullptr);

    const LibraryEmptyState& state() const { return m_state; }
    // The key the welcome names for the Quick Panel, recorded again while it shows.
    void setQuickPanelKey(const QString& key);

    // The height its content needs at `width`, its rows of actions standing as they would at that
    // width: the scroll area it stands in asks it at widths it has not been given yet.
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct ActionRow {
        QBoxLayout* row;
        QWidget* holder; // for a row of equal shares, the widget that limits its width
        int maxWidth;    // 0: as wide as its actions; otherwise equal shares of at most this width
    };
    // A row of actions, side by side where the column has room for every title whole, else one
    // above the other.
    QBoxLayout* addActionRow(int spaceAbove, int maxWidth = 0);
    QWidget* welcomeLogo();
    WelcomeButton* welcomeButton(WelcomeButton::Look look, const QString& symbol, const QString& title,
                                 const LibraryEmptyState::Callback& action);
    void fitActionRows();
    // Whether the row stands its actions one above the other where the state is `width` wide.
    bool stacks(const ActionRow& action, int width) const;
    static int rowHeight(const ActionRow& action, bool stacked);
    void buildMessagePanel(const LibraryEmptyState::Panel& panel, const LibraryEmptyState::Callback& action);
    void buildNoResults();
    void buildSyncError();
    void buildFirstRun();

    LibraryEmptyState m_state;
    QList<ActionRow> m_actionRows;
    WelcomeHint* m_hint = nullptr;
};

} // namespace cadrel::app
