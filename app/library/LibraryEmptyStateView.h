#pragma once

#include "app/library/LibraryEmptyState.h"
#include "app/library/WelcomeButton.h"

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace cadrel::app {

// The placeholder shown in place of an empty prompt list: one layout per LibraryEmptyState kind.
// It holds no state of its own; every button calls the state's callback.
class LibraryEmptyStateView : public QWidget {
    Q_OBJECT

public:
    explicit LibraryEmptyStateView(LibraryEmptyState state, QWidget* parent = nullptr);

    const LibraryEmptyState& state() const { return m_state; }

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
    void buildMessagePanel(const LibraryEmptyState::Panel& panel, const LibraryEmptyState::Callback& action);
    void buildNoResults();
    void buildSyncError();
    void buildFirstRun();

    LibraryEmptyState m_state;
    QList<ActionRow> m_actionRows;
};

} // namespace cadrel::app
