#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace cadrel::app {

class SelectionReader;

// What one start of the program asks the running instance to do: open `cadrel://` links, save the
// selected text as a prompt and/or toggle the Quick Panel (desktops without a global key grab bind
// their own shortcut to `--quick-panel`). An empty request just brings the application forward.
struct InstanceRequest {
    static constexpr const char* saveSelectionOption = "--save-selection";
    static constexpr const char* quickPanelOption = "--quick-panel";

    // As written: Qt's parser folds the scheme and host to lower case, and links are exact.
    QStringList links;
    bool saveSelection = false;
    QString selectedText;
    // The selection was too large to hand over and was left out (selectedText is empty).
    bool selectionTooLarge = false;
    bool toggleQuickPanel = false;

    bool isEmpty() const { return links.isEmpty() && !saveSelection && !toggleQuickPanel; }
    bool operator==(const InstanceRequest&) const = default;

    // A valid link whose scheme is written exactly "cadrel".
    static bool isAppLink(const QString& link);

    // From the command line as QCoreApplication::arguments() gives it (program name first).
    // The selection is read only when --save-selection is given; other arguments are ignored.
    static InstanceRequest fromCommandLine(const QStringList& arguments, const SelectionReader& selection);

    QByteArray toJson() const;
    // Nothing when the bytes are not a request; links of other schemes are dropped.
    static std::optional<InstanceRequest> fromJson(const QByteArray& json);
};

} // namespace cadrel::app

Q_DECLARE_METATYPE(cadrel::app::InstanceRequest)
