#pragma once

#include "app/versions/VersionsServices.h"

#include <QWidget>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

namespace cadrel::app {

class FilledButton;
class VersionHistoryModel;
class VersionKeyFilter;
class VersionPreviewPane;
class VersionStatusLine;
class VersionTimeline;

// The version history of one prompt, the content of the prompt detail's Versions tab: the list the
// service keeps (loaded each time the view comes on screen and on Refresh) beside a preview of the
// selected version, compared line by line with the current text or another version. The arrow
// keys move the selection while the view is on screen.
class VersionHistoryView : public QWidget {
    Q_OBJECT

public:
    // Narrower than this, the preview goes below the list.
    static constexpr int sideBySideWidth = 680;

    VersionHistoryView(const VersionsServices& services, qint64 promptId, QWidget* parent = nullptr);
    ~VersionHistoryView() override;

    VersionHistoryModel& model() const { return *m_model; }
    VersionPreviewPane& preview() const { return *m_preview; }
    VersionTimeline& timeline() const { return *m_timeline; }
    const VersionKeyFilter& keyFilter() const { return *m_keyFilter; }
    // The message shown in place of the list while there is no version to list.
    const VersionStatusLine& statusLine() const { return *m_status; }
    // The banner over the list that says why the last restore failed, or that the library could not
    // take the service's copy of the prompt the list was loaded with.
    const QLabel& restoreFailure() const { return *m_restoreFailure; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildStatusPage();
    QWidget* buildListPage(const VersionsServices& services);
    void arrangePanes();
    void refreshList();
    void refreshMarks();
    void scrollToSelection();
    void refreshColors();

    VersionHistoryModel* m_model;
    VersionKeyFilter* m_keyFilter;
    QLabel* m_heading = nullptr;
    FilledButton* m_refresh = nullptr;
    QStackedLayout* m_content = nullptr;
    QWidget* m_statusPage = nullptr;
    VersionStatusLine* m_status = nullptr;
    QWidget* m_listPage = nullptr;
    QBoxLayout* m_panes = nullptr;
    QLabel* m_restoreFailure = nullptr;
    QScrollArea* m_listScroll = nullptr;
    VersionTimeline* m_timeline = nullptr;
    VersionPreviewPane* m_preview = nullptr;
    std::optional<qint64> m_shownSelection;
};

} // namespace cadrel::app
