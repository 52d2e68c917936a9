/*
 * Builds model records for store tests by writing a JSON object as text and decoding it with the
 * model's own fromJson, so a bad fixture stops at decoding.
 */
#include "tests/store/StoreFixture.h"

#include "tests/support/JsonFixture.h"

namespace cadrel::test {
namespace {

// Nothing is escaped: both parts are members without outer braces or commas, so id 7 with extra
// "n":1 gives {"id":7,<required>,"n":1}.
QByteArray objectText(qint64 id, const QByteArray& required, const QByteArray& extra) {
    QByteArray text = "{\"id\":" + QByteArray::number(id) + "," + required;
    if (!extra.isEmpty())
        text += "," + extra;
    return text + "}";
}

} // namespace

core::Prompt promptRecord(qint64 id, const QByteArray& extraMembers) {
    const QByteArray text =
        objectText(id, R"("title":"Prompt","createdAt":"2026-01-02T03:04:05Z")", extraMembers);
    QString error;
    const auto record = core::Prompt::fromJson(json(text), &error);
    // qFatal ends the program, so the dereference below always has a value.
    if (!record)
        qFatal("bad prompt fixture %s: %s", text.constData(), qPrintable(error));
    return *record;
}

core::PromptCollection collectionRecord(qint64 id, const QByteArray& extraMembers) {
    const QByteArray text = objectText(id, R"("name":"Collection")", extraMembers);
    QString error;
    const auto record = core::PromptCollection::fromJson(json(text), &error);
    if (!record)
        qFatal("bad collection fixture %s: %s", text.constData(), qPrintable(error));
    return *record;
}

} // namespace cadrel::test
