/*
 * Builds a request from the command line and carries it as JSON from one start to another. The
 * sender uses fromCommandLine() and toJson(); the receiver's fromJson() refuses a malformed
 * document and checks each link again. Both directions share the key constants, so the two sides
 * must agree on their spelling.
 */
#include "app/platform/InstanceRequest.h"

#include "app/platform/SelectionReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cadrel::app {

namespace {

const QString linksKey = QStringLiteral("links");
const QString saveSelectionKey = QStringLiteral("saveSelection");
const QString selectedTextKey = QStringLiteral("selectedText");
const QString selectionTooLargeKey = QStringLiteral("selectionTooLarge");
const QString quickPanelKey = QStringLiteral("quickPanel");

} // namespace

bool InstanceRequest::isAppLink(const QString& link) {
    // The prefix test is case-sensitive, so "Cadrel:x" is refused although QUrl would treat the
    // scheme as equal.
    return link.startsWith(QLatin1String("cadrel:")) && QUrl(link, QUrl::StrictMode).isValid();
}

InstanceRequest InstanceRequest::fromCommandLine(const QStringList& arguments,
                                                 const SelectionReader& selection) {
    InstanceRequest request;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String(saveSelectionOption)) {
            request.saveSelection = true;
            continue;
        }
        if (argument == QLatin1String(quickPanelOption)) {
            request.toggleQuickPanel = true;
            continue;
        }
        if (isAppLink(argument))
            request.links.append(argument);
    }
    // Read after the loop, so a repeated option still reads the selection once.
    if (request.saveSelection)
        request.selectedText = selection.selectedText();
    return request;
}

QByteArray InstanceRequest::toJson() const {
    QJsonArray linkArray;
    for (const QString& link : links)
        linkArray.append(link);
    // These two keys are written even when empty or false, because fromJson() refuses an object
    // without them; the later ones are added only when they apply.
    QJsonObject object{{linksKey, linkArray}, {saveSelectionKey, saveSelection}};
    if (saveSelection)
        object.insert(selectedTextKey, selectedText);
    if (saveSelection && selectionTooLarge)
        object.insert(selectionTooLargeKey, true);
    if (toggleQuickPanel)
        object.insert(quickPanelKey, true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<InstanceRequest> InstanceRequest::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing key yields an undefined value, which fails these type tests just as a wrong type
    // does.
    if (!object.value(linksKey).isArray() || !object.value(saveSelectionKey).isBool())
        return std::nullopt;

    InstanceRequest request;
    for (const QJsonValue& value : object.value(linksKey).toArray()) {
        // An entry that is not a string becomes an empty one, which isAppLink() then drops.
        const QString link = value.toString();
        if (isAppLink(link))
            request.links.append(link);
    }
    request.saveSelection = object.value(saveSelectionKey).toBool();
    // Absent in requests of starts that predate the option.
    request.toggleQuickPanel = object.value(quickPanelKey).toBool(false);
    // Text sent without the save flag is ignored, so a decoded request that does not save has an
    // empty selectedText.
    if (request.saveSelection) {
        request.selectedText = object.value(selectedTextKey).toString();
        request.selectionTooLarge = object.value(selectionTooLargeKey).toBool(false);
    }
    return request;
}

} // namespace cadrel::app
