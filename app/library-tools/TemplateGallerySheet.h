#pragma once

#include "core/models/Template.h"
#include "theme/LongLineEdit.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QGridLayout;

namespace cadrel::core {
class APIClient;
}

namespace cadrel::app {

// "Templates": loads the service's templates each time it opens, narrows them with the search
// field and hands the one whose Use is pressed to its caller (after closing). Creates nothing.
class TemplateGallerySheet : public QDialog {
    Q_OBJECT

public:
    using Chosen = std::function<void(const core::Template& chosen)>;

    TemplateGallerySheet(core::APIClient& api, Chosen onChosen, QWidget* parent = nullptr);

    void load();
    void choose(const core::Template& chosen);
    QList<core::Template> filteredTemplates() const;
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    QLineEdit* searchField() const { return m_search; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFace();
    void fillGrid();
    QWidget* card(const core::Template& item);

    core::APIClient& m_api;
    Chosen m_onChosen;
    QList<core::Template> m_templates;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_columns = 0;

    theme::LongLineEdit* m_search = nullptr;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_errorFace = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace cadrel::app
