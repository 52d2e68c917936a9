#pragma once

#include "theme/LongLineEdit.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace cadrel::app {

class PromptCopier;
class QuickPanelLibrary;
class QuickPanelModel;
class QuickPanelResultList;
class QuickPanelVariableFillView;
class UserDefaults;

// The Quick Panel's card: a search row, the ranked results (or a message), a footer of key hints,
// and in fill mode the fill form of one prompt. Always drawn dark. The keys of the search field go
// to the model: Escape, Up, Down, Return (Ctrl+Return opens), Tab.
class QuickPanelView : public QWidget {
    Q_OBJECT
public:
    QuickPanelView(QuickPanelModel& model, QuickPanelLibrary& library, PromptCopier& copier,
                   UserDefaults& defaults, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QuickPanelResultList* results() const { return m_results; }
    QuickPanelVariableFillView* fillView() const { return m_fillView; }
    QString messageText() const;
    QString chipsText() const;
    QString footerStatusText() const;
    // Brings the results up to date while the panel is hidden, so showing it draws at once.
    void prepareWhileHidden();
    // The card's placeholder text (the search field's, the fill form's): it reads at 4.5:1 on the
    // card and in a focused field's violet tint.
    static QColor placeholderColor();

signals:
    void heightChanged(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void redraw();
    void followMode();
    void followSelection();
    void placeList();

    QuickPanelModel& m_model;
    QuickPanelLibrary& m_library;
    PromptCopier& m_copier;
    UserDefaults& m_defaults;
    QStackedWidget* m_pages;
    theme::LongLineEdit* m_search;
    QLabel* m_tagChip;
    QLabel* m_collectionChip;
    QStackedWidget* m_resultPages;
    QScrollArea* m_scroll;
    QuickPanelResultList* m_results;
    QLabel* m_messageSymbol;
    QLabel* m_message;
    QLabel* m_status;
    QuickPanelVariableFillView* m_fillView = nullptr;
    bool m_shown = false;
    bool m_stale = true;
    // Where the top of the result list should be, and how much of it the card shows.
    int m_listTop = 0;
    int m_listHeight = 0;
    // While hidden, results are brought up to date once the library has been quiet a moment.
    QTimer* m_hiddenRefresh;
};

} // namespace cadrel::app
