#pragma once

#include "core/transfer/ShareError.h"

#include <QDialog>
#include <QUrl>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace cadrel::core {
class LibraryStore;
class PromptSharing;
} // namespace cadrel::core

namespace cadrel::app {

// Creates, copies and revokes one prompt's public link. Which face it shows (not shared / shared,
// the password badge) follows the cached prompt, so a pull that changes the link switches it while
// open. The work runs in PromptSharing, which outlives the sheet.
class ShareSheet : public QDialog {
    Q_OBJECT

public:
    struct Services {
        core::PromptSharing& sharing;
        core::LibraryStore& store;
        QUrl dashboard;
        // The preferences as they are when the sheet opens: whether "Password-protect this link"
        // starts off, and whether a generated link goes to the clipboard at once.
        bool startPublic = true;
        bool copyWhenGenerated = false;
    };

    ShareSheet(Services services, qint64 promptId, QWidget* parent = nullptr);
    // Presents the sheet window-modal over parent's window; it deletes itself when closed.
    static ShareSheet* open(QWidget* parent, qint64 promptId, Services services);

    bool isWorking() const { return m_working; }
    const std::optional<core::ShareError>& error() const { return m_error; }
    bool canGenerate() const;
    // The link shown for the cached token; empty when not shared.
    QString linkText() const;

    void generate();
    void revoke();
    void copyLink();
    void refreshLibrary();

    static constexpr int copiedFeedbackMs = 1500;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildFooter();
    void refresh();
    // The link field shows the whole link while it has the focus (to select from), else a link
    // too long for it shortened in the middle, so both the address and the token's end show.
    void showLink();
    void finish(const std::optional<core::ShareError>& error);
    void applyColors();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Services m_services;
    qint64 m_promptId;
    bool m_working = false;
    bool m_copied = false;
    std::optional<core::ShareError> m_error;

    QScrollArea* m_body = nullptr;
    QWidget* m_notShared = nullptr;
    QWidget* m_shared = nullptr;
    QCheckBox* m_protect = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_link = nullptr;
    QPushButton* m_copy = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_revoke = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace cadrel::app
