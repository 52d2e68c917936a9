#pragma once

#include <QWidget>

class QClipboard;
class QLabel;
class QMenu;
class QStackedLayout;
class QStackedWidget;

namespace cadrel::theme {
class ElidedLabel;
class LongTextEdit;
}

namespace cadrel::app {

class DiffView;
class FilledButton;
class TintedPill;
class VersionHistoryModel;
class VersionStatusLine;

// The preview of the selected version: a message card while there is nothing to show, else the
// detail card (number, save time, note and Copy; title and description; the "Compare with:" bar
// with the Unified/Split segments; the diff from the comparison text to the version's text).
class VersionPreviewPane : public QWidget {
    Q_OBJECT

public:
    // About how many characters a "Compare with:" item shows before it ends in "…".
    static constexpr int compareItemChars = 60;

    VersionPreviewPane(VersionHistoryModel& model, QClipboard& clipboard, QWidget* parent = nullptr);

    void refresh();
    DiffView* diffView() const { return m_diff; }
    // The version's title and description: each in a wrapping label, or when too long for one
    // shown whole in a box of a few lines that scrolls.
    QLabel* titleLabel() const { return m_title; }
    theme::LongTextEdit* titleBox() const { return m_titleBox; }
    QLabel* descriptionLabel() const { return m_description; }
    theme::LongTextEdit* descriptionBox() const { return m_descriptionBox; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildPlaceholder();
    QWidget* buildDetail(QClipboard& clipboard);
    void refreshDetail();
    void refreshCompareMenu();
    // `hasLine`: whether the text takes its line when it is short (an empty title keeps one).
    void showText(QLabel* label, theme::LongTextEdit* box, QString& shownInBox, const QString& text,
                  bool hasLine, const QColor& color);

    VersionHistoryModel& m_model;
    QStackedLayout* m_pages;
    QWidget* m_placeholderPage = nullptr;
    VersionStatusLine* m_placeholder = nullptr;
    QWidget* m_detailPage = nullptr;
    TintedPill* m_badge = nullptr;
    QLabel* m_date = nullptr;
    theme::ElidedLabel* m_note = nullptr;
    FilledButton* m_copy = nullptr;
    QLabel* m_title = nullptr;
    theme::LongTextEdit* m_titleBox = nullptr;
    QLabel* m_description = nullptr;
    theme::LongTextEdit* m_descriptionBox = nullptr;
    QString m_titleInBox;
    QString m_descriptionInBox;
    QLabel* m_compareCaption = nullptr;
    FilledButton* m_compareButton = nullptr;
    QMenu* m_compareMenu = nullptr;
    FilledButton* m_unified = nullptr;
    FilledButton* m_split = nullptr;
    QStackedWidget* m_diffArea = nullptr;
    QLabel* m_noDifferences = nullptr;
    DiffView* m_diff = nullptr;
};

} // namespace cadrel::app
