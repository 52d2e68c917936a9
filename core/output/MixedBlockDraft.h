#pragma once

#include "core/output/ImageDraft.h"
#include "core/output/OutputNormalizer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace cadrel::core {

// One block of a mixed sample output while it is edited. Ids live only as long as the edit.
struct MixedBlockDraft {
    enum class BlockType { text, markdown, code, json, image, links, grokimagine };

    QUuid id = QUuid::createUuid();
    BlockType type = BlockType::text;
    QString text;
    QString language = QStringLiteral("plaintext");
    QList<ImageDraft> images;

    friend bool operator==(const MixedBlockDraft&, const MixedBlockDraft&) = default;

    static const QList<BlockType>& allTypes();
    static QString rawValue(BlockType type);
    static std::optional<BlockType> typeFromRawValue(const QString& raw);
    static QString label(BlockType type);
    static QString glyph(BlockType type);

    // The stored mixed value read back into drafts (each with a new id).
    static QList<MixedBlockDraft> drafts(const OutputNormalizer::Value& value);
    // The value saved for a mixed output: one object per non-blank draft, in order.
    static QJsonArray jsonBlocks(const QList<MixedBlockDraft>& drafts);
    static std::optional<QJsonObject> jsonBlock(const MixedBlockDraft& draft);
    static QStringList nonEmptyLines(const QString& text);
};

} // namespace cadrel::core
