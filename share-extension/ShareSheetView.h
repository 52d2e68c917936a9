#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::theme {
class SmallSpinner;
}

namespace cadrel::app {

class ShareSheetModel;
class SharedTextView;

// The fixed 460 × 320 sheet: the header, the title field, the shared text (read-only), why there is
// nothing to save (when so), the error line of a failed save, and Cancel and Save. Return saves; Escape and
// closing the window cancel like Cancel does. The host ends the program either way, so the sheet never closes
// itself.
class ShareSheetView : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize fixedSheetSize{460, 320};

    explicit ShareSheetView(ShareSheetModel* model, QWidget* parent = nullptr);

    ShareSheetModel* model() const { return m_model; }

    void reject() override;

private:
    QWidget* makeSaveButton();
    void applyColors();
    void showText();
    void showSaving();
    void showError();
    void startSave();

    ShareSheetModel* m_model;
    QLineEdit* m_title = nullptr;
    SharedTextView* m_text = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_saveLabel = nullptr;
    theme::SmallSpinner* m_spinner = nullptr;
};

} // namespace cadrel::app
