#pragma once

#include <QWidget>

class QAction;
class QBoxLayout;
class QMenu;
class QToolButton;

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::app {

// The row at the detail view's top right: favourite, share, variants, evaluate, Test in
// Playground, Copy, Edit and the More menu. It only reports what was chosen. Narrower than the
// row, it stands as two right-aligned rows (the icons over Copy, Edit and More): every control
// stays in view in the narrowest detail column.
class DetailActionBar : public QWidget {
    Q_OBJECT

public:
    explicit DetailActionBar(QWidget* parent = nullptr);

    void setPrompt(const core::CachedPrompt& prompt);
    void setCopied(bool copied);
    void setSavingAsTemplate(bool busy);
    void setUploadingImage(bool busy);

    QToolButton* favoriteButton() const { return m_favorite; }
    QToolButton* shareButton() const { return m_share; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* moreButton() const { return m_more; }
    QMenu* moreMenu() const { return m_menu; }
    // The More menu's entries by object name: "pin", "archive", "sensitive", "template", "image",
    // "history".
    QAction* menuAction(const QString& name) const;
    // Always the one row's width: the width it is given decides between one row and two.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void favoriteToggled();
    void shareRequested();
    void variantsRequested();
    void evaluateRequested();
    void playgroundRequested();
    void copyRequested();
    void editRequested();
    void pinToggled();
    void archiveToggled();
    void sensitiveToggled();
    void saveAsTemplateRequested();
    void insertImageRequested();
    void historyRequested();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* iconButton(const QString& name, const QString& toolTip);
    void restyle();
    int oneRowWidth() const;

    QBoxLayout* m_rows;
    QWidget* m_icons;
    QWidget* m_labelled;
    QToolButton* m_favorite;
    QToolButton* m_share;
    QToolButton* m_variants;
    QToolButton* m_evaluate;
    QToolButton* m_playground;
    QToolButton* m_copy;
    QToolButton* m_edit;
    QToolButton* m_more;
    QMenu* m_menu;
    bool m_isFavorite = false;
    bool m_isShared = false;
    bool m_copied = false;
    bool m_pinned = false;
    bool m_archived = false;
    bool m_nsfw = false;
};

} // namespace cadrel::app
