#pragma once

#include "app/stitches/StitchesServices.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace cadrel::app {

class StitchDetail;
class StitchesModel;

// The stitches section's detail column: "Select a stitch", "Loading stitch…", the stitch detail of
// the loaded selected stitch, an unlabelled indicator while another stitch is still shown, or why
// the selected stitch could not be loaded, with Retry.
class StitchesDetailPane : public QWidget {
    Q_OBJECT

public:
    StitchesDetailPane(const StitchesServices& services, StitchesModel& model, QWidget* parent = nullptr);

    StitchDetail* detail() const { return m_detail; }
    // "placeholder", "loadingLabelled", "detail", "loading" or "failed".
    QString state() const { return m_state; }
    QLabel* failureLabel() const { return m_failureText; }

private:
    void refresh();

    StitchesServices m_services;
    StitchesModel& m_model;
    QStackedWidget* m_stack;
    QWidget* m_placeholder;
    QWidget* m_loadingLabelled;
    QWidget* m_loading;
    QWidget* m_failed;
    QLabel* m_failureText;
    StitchDetail* m_detail = nullptr;
    QString m_state;
    bool m_stitchChanged = false; // a new answer since the detail last showed one
};

} // namespace cadrel::app
