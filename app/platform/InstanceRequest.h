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

// What one start of the program asks the running instance to do: open `cadrel://` links and/or
// save the selected text as a prompt. An empty request just brings the application forward.
struct InstanceRequest {
    static constexpr const char* saveSelectionOption = "--save-selection";

    QList<QUrl> links;
    bool saveSelection = false;
    QString selectedText;

    bool isEmpty() const { return links.isEmpty() && !saveSelection; }
    bool operator==(const InstanceRequest&) const = default;

    static bool isAppLink(const QUrl& url);

    // From the command line as QCoreApplication::arguments() gives it (program name first).
    // The selection is read only when --save-selection is given; other arguments are ignored.
    static InstanceRequest fromCommandLine(const QStringList& arguments, const SelectionReader& selection);

    QByteArray toJson() const;
    // Nothing when the bytes are not a request; links of other schemes are dropped.
    static std::optional<InstanceRequest> fromJson(const QByteArray& json);
};

} // namespace cadrel::app

Q_DECLARE_METATYPE(cadrel::app::InstanceRequest)
