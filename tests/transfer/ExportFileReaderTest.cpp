// The streaming reader of export files: every shape it must refuse, and slices that give exactly
// what decoding the whole document gives, across the reader's internal chunk boundaries.
#include "core/transfer/ExportFileReader.h"
#include "core/models/Prompt.h"
#include "core/transfer/ImportFile.h"
#include "tests/transfer/TransferFixture.h"

namespace cadrel::test {
namespace {

using Mode = core::ExportFileReader::Mode;

// Gives the tests a reader over bytes written out in the test itself. The bytes go through
// ImportFile::open with the export limit, and readAll then drives the reader slice by slice to its
// end or its first error.
class ExportFileReaderTest : public TransferFixture {
protected:
    core::ExportFileReader reader(const QByteArray& bytes) {
        QString error;
        auto opened =
            core::ImportFile::open(file("export.json", bytes), core::ImportFile::exportLimit, &error);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(opened) << error.toStdString();
        return core::ExportFileReader(std::move(opened));
    }

    // Reads the whole file in slices; the reason it failed, or empty.
    QString readAll(const QByteArray& bytes, QList<QJsonObject>* payloads = nullptr, int slice = 1000) {
        core::ExportFileReader r = reader(bytes);
        // Both conditions are needed: a refused file may stop short of its end, and only the error
        // then ends the loop. Payloads read before an error stay in the caller's list.
        while (!r.atEnd() && r.error().isEmpty()) {
            // The byte limit of 1 << 30 is far above these files, so the number of entries alone
            // decides where a slice ends.
            const QList<QJsonObject> got = r.read(Mode::payloads, slice, 1 << 30);
            if (payloads)
                payloads->append(got);
        }
        return r.error();
    }
};

TEST_F(ExportFileReaderTest, RefusesWhatIsNoExport) {
    const QByteArray prompt = R"({"id":1,"title":"A","createdAt":"c"})";
    // All the required members except "prompts", without the outer braces, so that each case can
    // add its own prompts and its own ending, whole or broken.
    const QByteArray members = R"("exportVersion":1,"exportedAt":"x","collections":[])";
    const struct {
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"", "not a library export"},
        {"   ", "not a library export"},
        {"[1]", "not a library export"},
        {"plain words", "not a library export"},
        {"{" + members + R"(,"prompts":[)" + prompt, "not a library export (the file ends too early)"},
        {"{" + members + R"(,"prompts":[)" + prompt + "]", "not a library export (the file ends too early)"},
        {"{" + members + R"(,"prompts":[)" + prompt + " " + prompt + "]}",
         "not a library export (unexpected character at byte"},
        {"{" + members + R"(,"prompts":[]} x)", "not a library export (more text after its end"},
        {"{" + members + R"(,"prompts":{}})", "\"prompts\" is missing or not a list"},
        {"{" + members + R"(,"prompts":[],"prompts":[]})",
         "not a library export (\"prompts\" appears twice)"},
        {R"({"exportVersion":1,"exportedAt":"x","prompts":[]})", "\"collections\" is missing or not a list"},
        {R"({"exportVersion":1.5,"exportedAt":"x","prompts":[],"collections":[]})",
         "\"exportVersion\" is missing or not an integer"},
        {R"({"exportVersion":1,"exportedAt":2,"prompts":[],"collections":[]})",
         "\"exportedAt\" is missing or not a string"},
        {R"({"exportVersion":1,"prompts":[],"collections":[]})", "\"exportedAt\" is missing or not a string"},
        {"{" + members + R"(,"prompts":[{"title":"no id"}]})", "a prompt does not decode"},
        {"{" + members + R"(,"prompts":[)" + prompt + R"(,]})", "not a library export"},
        {R"({"exportVersion":1,"exportedAt":"x","prompts":[],"collections":[{"name":"no id"}]})",
         "a collection does not decode"},
        {"{" + members + R"(,"prompts":[],"extra":[1,}]})", "not a library export"},
        {"{" + members + R"(,"prompts":[{"id":1,"title":"A","createdAt":"c","prompt":"open)",
         "not a library export (the file ends too early)"},
    };
    for (const auto& c : cases) {
        const QString error = readAll(c.bytes);
        // The expected text is only the start of the message, so a case can leave out details that
        // follow, such as the byte position.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error)))
            << c.bytes.left(80).constData() << " gave: " << error.toStdString();
    }
}

TEST_F(ExportFileReaderTest, AcceptsWhatTheWholeDocumentDecoderAccepts) {
    const QByteArray cases[] = {
        R"({"exportVersion":1,"exportedAt":"x","prompts":[],"collections":[]})",
        // Any member order, extra members, spacing, escaped keys and a version that ends the file.
        " {\n\t\"prompts\" : [ ] ,\"other\":{\"a\":[1,\"]}\"]},\"collections\":[],"
        "\"exported\\u0041t\":\"x\",\"exportVersion\":-3}\r\n",
        R"({"collections":[{"id":1,"name":"C"}],"exportVersion":1e0,"exportedAt":"","prompts":[{"id":1,"title":"}]\"","createdAt":"c"}]})",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(readAll(bytes), QString()) << bytes.constData();
}

TEST_F(ExportFileReaderTest, SlicesGiveTheWholeDocumentsPayloadsAcrossChunks) {
    // About 3 MB, so entries straddle the reader's 1 MB chunks; the bodies hold everything that
    // could end an entry early if read naively.
    const QString tricky = QString::fromUtf8("quote \" brace } bracket ] backslash \\ é 😀 \n, ");
    // One repeat of the text takes 52 bytes once its quote, backslash and line break are escaped,
    // so a body has 10400 bytes or more and 300 of them pass 3 MB. The i % 7 varies the lengths,
    // so entries do not all meet the chunk boundaries at the same place.
    const QByteArray bytes = exportOf(300, [&](int i) { return tricky.repeated(200 + i % 7); });
    ASSERT_GT(bytes.size(), 3 * 1024 * 1024);
    QList<QJsonObject> expected;
    // The expected payloads come from Qt's parser working on the whole document, independent of
    // the reader's own search for where entries end.
    for (const QJsonValue& entry : QJsonDocument::fromJson(bytes).object().value("prompts").toArray())
        expected.append(core::Prompt::fromJson(entry)->fullPayload());

    // Size 1 stops after every entry, 7 needs at least 43 reads for 300 entries and leaves a last
    // slice of 6, and 1000 asks for more than there are. The result must not depend on where the
    // reader paused.
    for (const int slice : {1, 7, 1000}) {
        QList<QJsonObject> payloads;
        EXPECT_EQ(readAll(bytes, &payloads, slice), QString());
        EXPECT_EQ(payloads, expected) << "slices of " << slice;
    }

    // The bytes limit ends a slice too; skipping finds the same entries' ends.
    core::ExportFileReader r = reader(bytes);
    // Nine bodies come to about 94700 bytes, below the limit of 102400, and the tenth passes it:
    // the entry that crosses the limit still belongs to the slice.
    EXPECT_EQ(r.read(Mode::payloads, 1000, 100 * 1024).size(), 10);
    r.read(Mode::skip, 280, 1 << 30);
    // Skipped entries count as read: 10 from the slice before and 280 skipped.
    EXPECT_EQ(r.promptsRead(), 290);
    const QList<QJsonObject> tail = r.read(Mode::payloads, 1000, 1 << 30);
    // The last 10 entries must start exactly at index 290; a skip that lost its place inside a
    // body would shift or break them.
    EXPECT_EQ(tail, expected.mid(290));
    EXPECT_TRUE(r.atEnd());
    // The reader must also have consumed what follows the last prompt, down to the final byte.
    EXPECT_EQ(r.bytesRead(), r.fileSize());
}

} // namespace
} // namespace cadrel::test
