#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::theme {
class KeyHintChip;
}

namespace cadrel::app {

class AppSettings;
class PromptCopier;
class UserDefaults;
class VariableFillInputs;
class VariableFillModel;

// The sheet in which the user fills a prompt's {{variables}} and copies the filled text, opened
// from the prompt detail view and the library. Window-modal on its parent; prefilled with the
// remembered values; Copy puts the text on the clipboard, records the use, reads "Copied" and
// closes 0.8 s later.
//
//     VariableFillSheet::open(window, prompt, {copier, defaults, settings});
class VariableFillSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int closeDelayMs = 800;

    struct Services {
        PromptCopier& copier;
        UserDefaults& defaults;
        AppSettings& settings; // the remember checkbox writes the application's preference
    };

    VariableFillSheet(const core::CachedPrompt& prompt, Services services, QWidget* parent = nullptr);

    // Shows a sheet for the prompt over `parent`'s window; it deletes itself when closed.
    static VariableFillSheet* open(QWidget* parent, const core::CachedPrompt& prompt, Services services);

    VariableFillModel& model() const { return *m_model; }
    VariableFillInputs* inputs() const { return m_inputs; }
    QPushButton* copyButton() const { return m_copy; }
    // The button's word ("Copy", "Copied") and the chip of the key that copies.
    QLabel* copyText() const { return m_copyText; }
    theme::KeyHintChip* copyKeys() const { return m_copyKeys; }
    QCheckBox* rememberBox() const { return m_remember; }
    bool isCopied() const { return m_copied; }

    void copyFilled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void applyLook();
    bool handleKey(QKeyEvent* event);
    void fitFields();
    int fieldsHeight() const;

    Services m_services;
    VariableFillModel* m_model;
    VariableFillInputs* m_inputs;
    QScrollArea* m_scroll;
    QCheckBox* m_remember;
    QPushButton* m_copy;
    QLabel* m_copyText;
    theme::KeyHintChip* m_copyKeys;
    bool m_copied = false;
};

} // namespace cadrel::app
