#pragma once

#include "core/models/OutputType.h"
#include "core/output/ImageDraft.h"
#include "core/output/MixedBlockDraft.h"
#include "core/output/OutputNormalizer.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace cadrel::app {

// The state of one sample output edit: one text buffer per text-edited type visited, the image
// list, the mixed blocks, and the value the edit saves. GUI-free; the view shows and edits it.
class SampleOutputDraft {
public:
    struct Saved {
        core::OutputType type;
        std::optional<QJsonValue> value;
    };

    static QString invalidJSONMessage();
    static QString cannotFormatMessage();

    // The editor text of a type for a stored value.
    static QString editorText(core::OutputType type, const core::OutputNormalizer::Value& value);
    // The text Copy puts on the clipboard for a stored output.
    static QString copyText(core::OutputType type, const core::OutputNormalizer::Value& value);
    static QString copyText(const core::OutputNormalizer::MixedBlock& block);

    // Starts an edit of the stored output.
    void begin(core::OutputType storedType, core::OutputNormalizer::Value storedValue);
    // The picker changed from `from` to `to`: keeps the old type's work, loads the new type's.
    void switchType(core::OutputType from, core::OutputType to);
    // Pretty-prints the JSON text with sorted keys; the message when it is not JSON.
    std::optional<QString> formatJSON();
    // The JSON check before a save: the message when the selected JSON text does not parse.
    std::optional<QString> checkJSON() const;
    Saved buildOutputValue() const;

    core::OutputType type = core::OutputType::text;
    QString text;
    QString codeLanguage = QStringLiteral("plaintext");
    QList<core::MixedBlockDraft> blocks;
    QList<core::ImageDraft> images;

private:
    QList<core::ImageDraft> storedImages() const;

    core::OutputType m_storedType = core::OutputType::text;
    core::OutputNormalizer::Value m_storedValue;
    QMap<core::OutputType, QString> m_buffers;
    std::optional<QList<core::ImageDraft>> m_imageStash;
};

} // namespace cadrel::app
