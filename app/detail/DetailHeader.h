#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::theme {
class LongTextEdit;
}

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::app {

// The detail view's header column: badges (favourite, output type, model, sensitive), then the
// title and the description, each edited in place after a double click. The header only shows
// and collects; what a commit writes is the detail view's.
class DetailHeader : public QWidget {
    Q_OBJECT

public:
    explicit DetailHeader(QWidget* parent = nullptr);

    void setPrompt(const core::CachedPrompt& prompt);

    // Opening fills the field from the prompt and focuses it.
    void beginTitleEdit(const QString& title);
    void beginDescriptionEdit(const QString& description);
    void closeTitleEdit();
    void closeDescriptionEdit();
    bool isEditingTitle() const;
    bool isEditingDescription() const;
    QString titleDraft() const;
    QString descriptionDraft() const;
    void setTitleDraft(const QString& text);
    void setDescriptionDraft(const QString& text);
    void showTitleSaved(bool shown);
    void showDescriptionSaved(bool shown);

    QLabel* titleLabel() const { return m_title; }
    QLineEdit* titleField() const { return m_titleField; }
    QLabel* descriptionLabel() const { return m_description; }
    // A long description is shown whole in a read-only text box that scrolls; a short one in the
    // label.
    theme::LongTextEdit* descriptionText() const { return m_descText; }
    theme::LongTextEdit* descriptionField() const { return m_descField; }
    QList<QLabel*> badges() const;
    // The two lines the title is drawn as when it needs more (the second ends in "…"); empty when
    // the label shows it whole.
    const QStringList& titleLinesShown() const { return m_titleLines; }

signals:
    void titleEditRequested();
    void descriptionEditRequested();
    void titleCommitRequested();
    void titleCancelRequested();
    void descriptionCommitRequested();
    void descriptionCancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buttonsRow(QPushButton*& save, QPushButton*& cancel);
    void restyle();
    void fitTitle();
    void paintTitleLines();
    void fitDescriptionField();
    bool showsLongDescription() const;

    QLabel* m_star;
    QLabel* m_type;
    QLabel* m_model;
    QLabel* m_sensitive;
    QLabel* m_title;
    QString m_titleText;
    QStringList m_titleLines;
    QLineEdit* m_titleField;
    QWidget* m_titleUnderline;
    QLabel* m_titleSaved;
    QWidget* m_titleButtons;
    QPushButton* m_titleSave = nullptr;
    QPushButton* m_titleCancel = nullptr;
    QLabel* m_description;
    theme::LongTextEdit* m_descText;
    QString m_shownDescription;
    theme::LongTextEdit* m_descField;
    QLabel* m_descSaved;
    QWidget* m_descButtons;
    QPushButton* m_descSave = nullptr;
    QPushButton* m_descCancel = nullptr;
    bool m_descriptionEmpty = true;
    int m_outputType = 0;
};

} // namespace cadrel::app
