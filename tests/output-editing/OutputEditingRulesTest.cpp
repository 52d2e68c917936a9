// The GUI-free rules of sample output editing: image sniffing and normalisation, the upload
// request and its answers, bounded file reads, the image list rules, and the value a sample
// output edit saves.
#include "app/output-editing/ClipboardImageReader.h"
#include "app/output-editing/ImageListRules.h"
#include "app/output-editing/ImageUploader.h"
#include "app/output-editing/SampleOutputDraft.h"
#include "core/output/JsonFragments.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace cadrel::test {
namespace {

using app::SampleOutputDraft;
using core::OutputType;
namespace Uploader = app::ImageUploader;
namespace Rules = app::ImageListRules;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The cases sit on the edges of each signature: eight PNG bytes but not four, BM alone, and RIFF
// only when WEBP stands at bytes 8 to 11. The RIFF arrays give their length because the literals
// hold null bytes, where a plain C string would end.
TEST(ImageUploaderTest, SniffsTheFiveFormatsFromTheirFirstBytes) {
    const struct {
        QByteArray data;
        std::optional<QString> mime;
    } cases[] = {
        {hex("89504E470D0A1A0A") + "rest", "image/png"},
        {hex("FFD8FFE0"), "image/jpeg"},
        {"GIF87a", "image/gif"},
        {"GIF89a....", "image/gif"},
        {"BM", "image/bmp"},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {QByteArray("RIFF\x10\0\0\0WEBP", 12), "image/webp"},     // exactly 12 bytes
        {QByteArray("RIFF\x10\0\0\0WEB", 11), std::nullopt},      // shorter than 12
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt}, // audio
        {hex("89504E47"), std::nullopt},                          // a truncated PNG signature
        {QByteArray(), std::nullopt},
        {hex("49492A00"), std::nullopt}, // TIFF is not uploaded as it is
        {"<html>", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Uploader::sniffMIMEType(c.data), c.mime) << c.data.toHex().constData();
}

// Encodes a 3 by 2 picture in memory, a size that can be recognised after conversion. Writing TIFF
// needs Qt's image format plugin for it; without the plugin the save fails here.
QByteArray tiff() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "TIFF"));
    return bytes;
}

TEST(ImageUploaderTest, NormalisesTIFFToPNGAndLeavesTheRestAlone) {
    const QByteArray png = hex("89504E470D0A1A0A") + "x";
    // The type comes from the bytes, not from the name.
    EXPECT_EQ(Uploader::normalizedForUpload(png, "photo.tiff"), std::make_pair(png, QString("photo.tiff")));
    const QByteArray tiffBytes = tiff();
    // The encoder may write either TIFF byte order, so both signatures are accepted. This also
    // stops the test when encoding failed and left no bytes.
    ASSERT_TRUE(tiffBytes.startsWith(hex("49492A00")) || tiffBytes.startsWith(hex("4D4D002A")));
    // Only the last extension is replaced, as archive.v2.tiff becomes archive.v2.png. A name
    // without one gets .png appended, and an empty name becomes pasted-image.png.
    const struct {
        QString given;
        QString expected;
    } names[] = {{"scan.tif", "scan.png"},
                 {"pasted-image.tiff", "pasted-image.png"},
                 {"", "pasted-image.png"},
                 {"noext", "noext.png"},
                 {"archive.v2.tiff", "archive.v2.png"}};
    for (const auto& n : names) {
        const auto result = Uploader::normalizedForUpload(tiffBytes, n.given);
        ASSERT_TRUE(result) << n.given.toStdString();
        EXPECT_EQ(result->second, n.expected);
        // A new name alone would prove nothing, so the bytes must carry the PNG signature and
        // decode to the same 3 by 2 picture.
        EXPECT_EQ(Uploader::sniffMIMEType(result->first), "image/png");
        EXPECT_EQ(QImage::fromData(result->first).size(), QSize(3, 2));
    }
    EXPECT_FALSE(Uploader::normalizedForUpload("plain text", "notes.txt"));
    EXPECT_FALSE(Uploader::normalizedForUpload(hex("4D4D002A") + "broken", "bad.tiff"))
        << "a TIFF that does not decode";
}

TEST(ImageUploaderTest, BuildsTheRequestAndReadsTheAnswers) {
    const QNetworkRequest request = Uploader::request(QUrl("http://127.0.0.1:9/base"), "tok en");
    // The base has a path and no slash at its end; the next base ends in one. Both must give a
    // single slash before api/upload, and the base's own path is kept.
    EXPECT_EQ(request.url(), QUrl("http://127.0.0.1:9/base/api/upload"));
    EXPECT_EQ(Uploader::request(QUrl("http://h/"), "t").url(), QUrl("http://h/api/upload"));
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer tok en");
    EXPECT_EQ(request.header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
    // Just the two headers checked above, so one added later by accident shows up here.
    EXPECT_EQ(request.rawHeaderList().size(), 2);
    // In milliseconds, so one minute.
    EXPECT_EQ(request.transferTimeout(), 60'000);
    EXPECT_EQ(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::SameOriginRedirectPolicy))
        << "the token never follows a redirect to another origin";

    // The bytes 01 02 FF end in six set bits, the value 63. Standard Base64 writes that as a slash
    // and the URL variant as an underscore, so AQL/ also fixes which alphabet is used.
    const QJsonObject body =
        QJsonDocument::fromJson(Uploader::body("\x01\x02\xff", "a b.png", "image/png")).object();
    EXPECT_EQ(body, (QJsonObject{{"base64", "AQL/"}, {"filename", "a b.png"}, {"contentType", "image/png"}}));

    // With a success status the address is handed on as given, relative or absolute, provided url
    // is a string; otherwise the unexpected-response text stands in. With a failure status the
    // service's own error text is used if the body is JSON that has one, else the general text. An
    // outcome with an address has an empty error.
    const struct {
        int status;
        QByteArray answer;
        std::optional<QString> url;
        QString error;
    } answers[] = {
        {200, R"({"url":"/uploads/x.png"})", "/uploads/x.png", ""},
        {201, R"({"url":"https://cdn.example/x.png"})", "https://cdn.example/x.png", ""},
        {200, R"({"url":5})", std::nullopt, "Unexpected response from /api/upload"},
        {200, "not json", std::nullopt, "Unexpected response from /api/upload"},
        {413, R"({"error":"File too big for the service"})", std::nullopt, "File too big for the service"},
        {500, "<html>oops</html>", std::nullopt, "Upload failed"},
        {401, R"({"error":"Invalid or expired token"})", std::nullopt, "Invalid or expired token"},
        {401, "", std::nullopt, "Upload failed"},
    };
    for (const auto& a : answers) {
        const Uploader::Outcome outcome = Uploader::interpret(a.status, a.answer);
        EXPECT_EQ(outcome.url, a.url) << a.answer.constData();
        EXPECT_EQ(outcome.error, a.error) << a.answer.constData();
    }
}

// readFile has three results that callers must tell apart: no value for something that is not a
// regular file, a value with data, and a value with a failure text for a regular file over the
// limit.
TEST(ImageUploaderTest, ReadsOnlyRegularFilesAndChecksTheSizeFirst) {
    QTemporaryDir dir;
    // The QFile closes and flushes as the lambda returns, so the bytes are in place before
    // readFile opens the path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const auto sized = [&](const QString& name, qint64 size) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size)); // sparse: nothing is written
        return file.fileName();
    };
    // These four bytes are the truncated signature that the sniffer rejects above, yet they are
    // returned: reading a file does not judge its format.
    const std::optional<app::PastedImage> small = Uploader::readFile(write("ok.png", "\x89PNG"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->data, "\x89PNG");
    EXPECT_EQ(small->filename, "ok.png");
    EXPECT_FALSE(small->failure);

    // The limit is inclusive. A file of exactly maximumBytes is read in full, while over.png
    // below, one byte longer, is refused.
    const std::optional<app::PastedImage> exact =
        Uploader::readFile(sized("exact.png", Uploader::maximumBytes));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->data.size(), Uploader::maximumBytes);
    EXPECT_FALSE(exact->failure);

    // An oversize sparse file (far beyond memory if it were read): refused from its size alone.
    const std::optional<app::PastedImage> huge = Uploader::readFile(sized("huge.png", qint64(64) << 30));
    ASSERT_TRUE(huge);
    // A refused file still comes back as a value, with empty data and a message that begins with
    // its name, so that it can be reported.
    EXPECT_TRUE(huge->data.isEmpty());
    EXPECT_EQ(huge->failure, "huge.png: Images must be under 10 MB.");
    const std::optional<app::PastedImage> over =
        Uploader::readFile(sized("over.png", Uploader::maximumBytes + 1));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->failure, "over.png: Images must be under 10 MB.");

    // A FIFO (which would block the reader forever), a symlink to it, a folder, a missing file.
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.png"));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    EXPECT_FALSE(Uploader::readFile(dir.filePath("pipe.png")));
    // The link has an ordinary image name, but opening it would block on the FIFO just the same.
    ASSERT_TRUE(QFile::link(dir.filePath("pipe.png"), dir.filePath("link.png")));
    EXPECT_FALSE(Uploader::readFile(dir.filePath("link.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    EXPECT_FALSE(Uploader::readFile(dir.filePath("folder.png")));
    EXPECT_FALSE(Uploader::readFile(dir.filePath("missing.png")));
    // A device that never reaches an end of file, so reading it to the end would not return.
    EXPECT_FALSE(Uploader::readFile("/dev/zero"));
}

TEST(ClipboardImageReaderTest, FilesFirstThenPNGThenTIFF) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    const QByteArray png = hex("89504E470D0A1A0A") + "data";
    QMimeData files;
    files.setUrls({write("b.png", png), write("notes.txt", "hello"), write("a.png", png)});
    // The same picture is also offered as image data. It must not become a third image, because
    // the first kind present decides alone.
    files.setData("image/png", png);
    const QList<app::PastedImage> images = app::ClipboardImageReader::read(files);
    ASSERT_EQ(images.size(), 2) << "the text document is left out";
    // The order is that of the copied URLs, not of the names.
    EXPECT_EQ(images[0].filename, "b.png");
    EXPECT_EQ(images[1].filename, "a.png");
    EXPECT_EQ(images[0].data, png);

    QMimeData unreadable;
    unreadable.setUrls({QUrl::fromLocalFile(dir.filePath("gone.png"))});
    unreadable.setData("image/png", png);
    // Copied image files decide even when none can be read: the image data is not looked at.
    EXPECT_TRUE(app::ClipboardImageReader::read(unreadable).isEmpty());

    // TIFF is set first to show that PNG wins by rule and not by the order in which the formats
    // were offered.
    QMimeData both;
    both.setData("image/tiff", "tiff");
    both.setData("image/png", png);
    ASSERT_EQ(app::ClipboardImageReader::read(both).size(), 1);
    EXPECT_EQ(app::ClipboardImageReader::read(both)[0].filename, "pasted-image.png");
    // These bytes are no real TIFF, yet they come back under a .tiff name: the reader neither
    // decodes nor converts.
    QMimeData onlyTiff;
    onlyTiff.setData("image/tiff", "tiff");
    EXPECT_EQ(app::ClipboardImageReader::read(onlyTiff)[0].filename, "pasted-image.tiff");
    // An address copied as text names no copied file and holds no image data, so a caller that
    // wants to accept it must look at the text itself.
    QMimeData text;
    text.setText("https://example.com/a.png");
    EXPECT_TRUE(app::ClipboardImageReader::read(text).isEmpty());

    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    EXPECT_TRUE(app::ClipboardImageReader::readDrop(folder).isEmpty());
    // Bare image data gets another file name when dropped than when pasted; apart from that the
    // TIFF data is taken the same way.
    QMimeData dropped;
    dropped.setData("image/tiff", "tiff");
    EXPECT_EQ(app::ClipboardImageReader::readDrop(dropped)[0].filename, "dropped-image.tiff");
}

// Builds a list from addresses alone. The function below goes the other way, so the tests can
// compare whole lists as strings.
Rules::Images rows(const QStringList& urls) {
    Rules::Images images;
    for (const QString& url : urls) {
        core::ImageDraft draft;
        draft.url = url;
        images << draft;
    }
    return images;
}

QStringList urls(const Rules::Images& images) {
    QStringList out;
    for (const core::ImageDraft& image : images)
        out << image.url;
    return out;
}

// The index is passed beside the address because a repeat is judged by the rows before it: the
// first of two equal rows has no badge, the second has one. The index must be a valid row.
std::optional<QString> badgeLabel(const Rules::Images& images, qsizetype index) {
    const auto badge = Rules::badge(images, images[index].url, index);
    return badge ? std::optional<QString>(badge->label) : std::nullopt;
}

TEST(ImageListRulesTest, KeysBadgesAndDedupe) {
    // The scheme is compared without regard to case and only http and https pass. A bare host is
    // enough; a path is not needed.
    EXPECT_TRUE(Rules::isValidImageURL("HTTP://example.com/a.png"));
    EXPECT_TRUE(Rules::isValidImageURL("https://example.com"));
    EXPECT_FALSE(Rules::isValidImageURL("example.com/a.png"));
    EXPECT_FALSE(Rules::isValidImageURL("ftp://example.com/a.png"));
    EXPECT_FALSE(Rules::isValidImageURL("data:image/png;base64,AAAA"));

    Rules::Images images = rows({"https://ex.com/A.png", "  HTTPS://EX.COM/a.png ", "", " ", "two words",
                                 "two words", "\n", "https://ex.com/A.png"});
    EXPECT_EQ(badgeLabel(images, 0), std::nullopt);
    EXPECT_EQ(badgeLabel(images, 1), "Duplicate");
    EXPECT_EQ(badgeLabel(images, 2), "Empty");
    EXPECT_EQ(badgeLabel(images, 3), "Empty");
    EXPECT_EQ(badgeLabel(images, 4), "Invalid");
    EXPECT_EQ(badgeLabel(images, 5), "Invalid") << "invalid comes before duplicate";
    EXPECT_EQ(badgeLabel(images, 6), "Invalid") << "a newline alone is not empty";
    EXPECT_EQ(badgeLabel(images, 7), "Duplicate");
    EXPECT_EQ(Rules::badge(images, "x", 3)->tone, Rules::BadgeTone::red);
    // One entry per repeat, not per distinct key: rows 1, 5 and 7, in that order. Row 5 is listed
    // although its badge says Invalid, and the two blank rows do not count as repeats of each
    // other.
    EXPECT_EQ(Rules::duplicateKeys(images),
              QStringList({"https://ex.com/a.png", "two words", "https://ex.com/a.png"}));

    const QString firstCaption = "kept";
    images[0].caption = firstCaption;
    images[1].caption = "dropped";
    // Removes rows 1, 5 and 7, captions included, and leaves five of the eight. Both blank rows
    // stay.
    Rules::dedupe(images);
    EXPECT_EQ(urls(images), QStringList({"https://ex.com/A.png", "", " ", "two words", "\n"}));
    EXPECT_EQ(images[0].caption, firstCaption);
    EXPECT_TRUE(Rules::duplicateKeys(images).isEmpty());
}

TEST(ImageListRulesTest, AddingBulkMovingRemoving) {
    Rules::Images images;
    // Commas, spaces and line breaks all separate. Of the four pieces the third has the key of the
    // first and is skipped, while photo.png is added although it is no valid address.
    QString bulk = "https://a.com/1.png, https://b.com/2.png\nhttps://A.COM/1.png  photo.png";
    Rules::addBulkURLs(images, bulk);
    EXPECT_EQ(urls(images), QStringList({"https://a.com/1.png", "https://b.com/2.png", "photo.png"}));
    // The text is passed by reference and emptied once its addresses are rows; below, where it
    // holds only separators, it is left alone.
    EXPECT_TRUE(bulk.isEmpty());
    EXPECT_EQ(badgeLabel(images, 2), "Invalid");

    QString separators = " ,,\n , ";
    Rules::addBulkURLs(images, separators);
    EXPECT_EQ(separators, " ,,\n , ") << "nothing added, the text stays";
    // Trimmed and in lower case this is the second row's key, so the list stays at three.
    QString again = " HTTPS://B.com/2.png ";
    Rules::addBulkURLs(images, again);
    EXPECT_EQ(images.size(), 3);
    // A blank address adds no row, so only the next call brings the list from three to four.
    Rules::addURL(images, "   ");
    Rules::addURL(images, "https://c.com/3.png");
    EXPECT_EQ(images.size(), 4);

    // Index 0 less 1 and index 3 plus 1 both fall outside the list of four, so these two calls
    // must change nothing. The full order is compared after the next move, which is a real one.
    Rules::move(images, 0, -1);
    Rules::move(images, 3, 1);
    EXPECT_EQ(urls(images).first(), "https://a.com/1.png");
    Rules::move(images, 1, 1);
    EXPECT_EQ(urls(images), QStringList({"https://a.com/1.png", "photo.png", "https://b.com/2.png",
                                         "https://c.com/3.png"}));
    Rules::remove(images, images[1]);
    EXPECT_EQ(images.size(), 3);
    EXPECT_EQ(Rules::indexOf(images, images[2]), 2);
    images.clear();
    EXPECT_TRUE(images.isEmpty());
}

// Makes a missing value look different from a JSON null in a failed comparison.
QString compact(const std::optional<QJsonValue>& value) {
    return value ? core::JsonFragments::writeCompact(*value) : QStringLiteral("<absent>");
}

// The stored value is JSON text, so a string output needs quotes of its own inside the raw
// literal.
SampleOutputDraft editing(OutputType type, const QByteArray& stored) {
    SampleOutputDraft draft;
    draft.begin(type, core::JsonFragments::parse(stored));
    return draft;
}

TEST(SampleOutputDraftTest, EditorTextsAndCopyTexts) {
    // The j in some raw literals below is needed because print(1) is followed by a quote, and that
    // pair would end a raw string without a delimiter.
    const auto value = [](const QByteArray& json) { return core::JsonFragments::parse(json); };
    EXPECT_EQ(
        SampleOutputDraft::editorText(OutputType::code, value(R"j({"language":"py","code":"print(1)"})j")),
        "print(1)");
    // Editing and copying must give the same text for links, also for an address without a scheme.
    EXPECT_EQ(SampleOutputDraft::editorText(OutputType::links,
                                            value(R"([{"url":"a.com"},{"url":"https://b.com"}])")),
              SampleOutputDraft::copyText(OutputType::links,
                                          value(R"([{"url":"a.com"},{"url":"https://b.com"}])")));
    EXPECT_EQ(
        SampleOutputDraft::copyText(OutputType::code, value(R"j({"language":"py","code":"print(1)"})j")),
        "print(1)");
    // A stored value that does not fit its type, here a number under text, copies as nothing and
    // not as its JSON.
    EXPECT_EQ(SampleOutputDraft::copyText(OutputType::text, value("5")), "");
    // Blocks are set apart by a blank line, the addresses inside one links block by a single line
    // break.
    EXPECT_EQ(
        SampleOutputDraft::copyText(
            OutputType::mixed,
            value(
                R"([{"type":"text","content":"Hello"},{"type":"links","content":[{"url":"https://a.com"},{"url":"https://b.com"}]}])")),
        "Hello\n\nhttps://a.com\nhttps://b.com");
    // Captions are left out of the copied text.
    EXPECT_EQ(SampleOutputDraft::copyText(
                  OutputType::image,
                  value(R"([{"url":"https://x/1.png"},{"url":"https://x/2.png","caption":"c"}])")),
              "https://x/1.png\nhttps://x/2.png");
}

// The picked type only says which buffer is being edited; the saved type follows from the buffers
// that hold something. One filled buffer is saved under its own type, several become a mixed
// output, and none leaves the picked type without a value.
TEST(SampleOutputDraftTest, BuildsTheSavedValueFromEveryBufferWithContent) {
    // The stored markdown stays in its buffer, so adding code makes a mixed output.
    SampleOutputDraft draft = editing(OutputType::markdown, R"("# Title")");
    draft.switchType(OutputType::markdown, OutputType::code);
    // The switch has put the markdown away and loaded the code buffer into text, so this
    // assignment does not overwrite the title.
    draft.text = "x = 1";
    // A blank language is saved as plaintext; a filled one is only trimmed, as with py below.
    draft.codeLanguage = "  ";
    SampleOutputDraft::Saved saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::mixed);
    EXPECT_EQ(
        compact(saved.value),
        R"([{"content":"# Title","type":"markdown"},{"content":"x = 1","language":"plaintext","type":"code"}])");

    // Deleting the markdown first: a plain code output.
    draft = editing(OutputType::markdown, R"("# Title")");
    draft.text.clear();
    draft.switchType(OutputType::markdown, OutputType::code);
    draft.text = "x = 1";
    draft.codeLanguage = " py ";
    saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::code);
    EXPECT_EQ(compact(saved.value), R"({"code":"x = 1","language":"py"})");

    // Text typed, then JSON picked with nothing typed: saved as text.
    draft = editing(OutputType::text, "");
    draft.text = "hello";
    draft.switchType(OutputType::text, OutputType::json);
    EXPECT_TRUE(draft.text.isEmpty());
    saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::text);
    EXPECT_EQ(compact(saved.value), R"("hello")");
    draft.switchType(OutputType::json, OutputType::text);
    EXPECT_EQ(draft.text, "hello") << "each type keeps its buffer";

    // Nothing at all: the picked type with no value (null on the wire).
    draft = editing(OutputType::text, R"("   ")");
    // The stored three spaces count as nothing, so the text buffer does not turn this into a text
    // output.
    draft.switchType(OutputType::text, OutputType::markdown);
    saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::markdown);
    EXPECT_FALSE(saved.value);

    // JSON: a fragment is saved parsed; an unparsable buffer left behind is saved as its text.
    draft = editing(OutputType::json, "");
    draft.text = " [1, 2] ";
    // checkJSON and formatJSON return a message when something is wrong, so an empty result means
    // success.
    EXPECT_FALSE(draft.checkJSON());
    EXPECT_EQ(compact(draft.buildOutputValue().value), "[1,2]");
    draft.text = "word";
    EXPECT_EQ(draft.checkJSON(), SampleOutputDraft::invalidJSONMessage());
    EXPECT_EQ(draft.formatJSON(), SampleOutputDraft::cannotFormatMessage());
    EXPECT_EQ(draft.text, "word");
    draft.switchType(OutputType::json, OutputType::links);
    // Only the picked type is checked. With links picked, the broken JSON buffer gives no message,
    // and its content is saved as a string.
    EXPECT_FALSE(draft.checkJSON());
    EXPECT_EQ(compact(draft.buildOutputValue().value), R"("word")");
    draft.switchType(OutputType::links, OutputType::json);
    draft.text = R"({"b":1,"a":2})";
    EXPECT_FALSE(draft.formatJSON());
    // The keys come out sorted, as QJsonObject orders them, and not as typed. The compact texts
    // expected in this test list their keys alphabetically for the same reason.
    EXPECT_EQ(draft.text, "{\n  \"a\": 2,\n  \"b\": 1\n}");

    // Links: one object per non-empty line, trimmed, no scheme added.
    draft = editing(OutputType::links, R"([{"url":"https://old.com","title":"Old"}])");
    // The editor text holds only addresses, so the stored title Old goes away with the line it
    // belonged to.
    draft.text = "first\n\n  second  ";
    saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::links);
    EXPECT_EQ(compact(saved.value), R"([{"url":"first"},{"url":"second"}])");

    // Images survive a trip through another type; blank URLs are dropped, captions kept.
    draft = editing(OutputType::image, R"([{"url":"https://x/1.png","caption":"one"}])");
    ASSERT_EQ(draft.images.size(), 1);
    // A caption does not save a row whose address is blank. This row is still there after the
    // switches and is left out only when the value is built, so three rows give two saved images.
    // The address of the next row is saved trimmed.
    draft.images << core::ImageDraft{QUuid::createUuid(), "  ", "no url"};
    draft.images << core::ImageDraft{QUuid::createUuid(), " https://x/2.png ", ""};
    draft.switchType(OutputType::image, OutputType::text);
    draft.switchType(OutputType::text, OutputType::image);
    EXPECT_EQ(draft.images.size(), 3);
    saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::image);
    EXPECT_EQ(compact(saved.value),
              R"([{"caption":"one","url":"https://x/1.png"},{"caption":"","url":"https://x/2.png"}])");

    // Mixed blocks first, then the typed buffers.
    draft = editing(OutputType::mixed, R"([{"type":"text","content":"block"}])");
    ASSERT_EQ(draft.blocks.size(), 1);
    draft.switchType(OutputType::mixed, OutputType::markdown);
    draft.text = "**more**";
    saved = draft.buildOutputValue();
    EXPECT_EQ(saved.type, OutputType::mixed);
    EXPECT_EQ(compact(saved.value),
              R"([{"content":"block","type":"text"},{"content":"**more**","type":"markdown"}])");
}

} // namespace
} // namespace cadrel::test
