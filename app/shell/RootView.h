#pragma once

#include "app/shell/RootViewModel.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace cadrel::app {

class FocusedValues;
class RootServices;

// The main window's content: the progress indicator, the library or the sign-in screen, as the
// sign-in session dictates, under a notice when the library is not kept on disk and one when the
// keyring could not keep the sign-in (and one while the preferences cannot be saved).
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(RootServices* services, FocusedValues* focused, QWidget* parent = nullptr);

    RootViewModel* model() const { return m_model; }
    QWidget* content() const { return m_content; }
    QLabel* storeNotice() const { return m_notice; }
    QLabel* keyringNotice() const { return m_keyringNotice; }
    QLabel* eraseNotice() const { return m_eraseNotice; }
    QLabel* preferencesNotice() const { return m_preferencesNotice; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContent(RootViewModel::Content content);
    void showKeyringNotice();
    void showEraseNotice();
    void showPreferencesNotice();

    RootServices* m_services;
    FocusedValues* m_focused;
    RootViewModel* m_model;
    QVBoxLayout* m_layout;
    QLabel* m_notice;
    QLabel* m_keyringNotice;
    QLabel* m_eraseNotice;
    QLabel* m_preferencesNotice;
    QWidget* m_content = nullptr;
    bool m_shown = false;
};

} // namespace cadrel::app
