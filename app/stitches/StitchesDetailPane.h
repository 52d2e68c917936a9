#pragma once

#include "app/stitches/StitchesServices.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace cadrel::app {

class StitchDetail;
class StitchesModel;

// The stitches section's detail column: "Select a stitch", "Loading stitch…", the stitch detail of
// the loaded selected stitch, or an unlabelled indicator while another stitch is still shown.
class StitchesDetailPane : public QWidget {
    Q_OBJECT

public:
    StitchesDetailPane(const StitchesServices& services, StitchesModel& model, QWidget* parent = nullptr);

    StitchDetail* detail() const { return m_detail; }
    // "placeholder", "loadingLabelled", "detail" or "loading".
    QString state() const { return m_state; }

private:
    void refresh();

    StitchesServices m_services;
    StitchesModel& m_model;
    QStackedWidget* m_stack;
    QWidget* m_placeholder;
    QWidget* m_loadingLabelled;
    QWidget* m_loading;
    StitchDetail* m_detail = nullptr;
    QString m_state;
    bool m_stitchChanged = false; // a new answer since the detail last showed one
};

} // namespace cadrel::app
