#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace cadrel::app {

// Library export and import as the windows start them (menus, the sidebar, dropped files). The
// root owns the one implementation (app/library-tools), so an import runs to its end when the
// window that started it closes; window is where its dialogs are shown.
class LibraryTransfer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The text of the toast that ends an import or an export, and the technical details of its
    // failures (empty when there are none), shown only when the user asks for them.
    using Report = std::function<void(const QString& text, const QString& details)>;

    // Asks where to save and writes the export, then reports where it went; failures are shown in a
    // message box instead, and a cancelled dialog reports nothing.
    virtual void exportLibrary(QWidget* window, Report report) = 0;
    // Asks for files, imports them, then reports (nothing when the dialog is cancelled).
    virtual void importWithPanel(QWidget* window, Report report) = 0;
    virtual void importFiles(const QStringList& paths, QWidget* window, Report report) = 0;
    // When an import stopped before it ended (the program was stopped), says how far it got and
    // offers to import the rest; nothing otherwise.
    virtual void offerUnfinishedImport(QWidget* window, Report report) = 0;
};

} // namespace cadrel::app
