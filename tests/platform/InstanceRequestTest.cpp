/*
 * Checks how a start's command line becomes a request and how a request survives the trip through
 * JSON. The selection reader is passed in, so a fake that counts its reads can show that the
 * selection is read once when asked for and left alone otherwise. fromJson gives no request at all
 * for a malformed document, but merely drops unusable links from a well-formed one.
 */
#include "app/platform/InstanceRequest.h"
#include "tests/support/FakeSelectionReader.h"

#include <gtest/gtest.h>

using cadrel::app::InstanceRequest;
using cadrel::test::FakeSelectionReader;

namespace {

// Counts reads: reading the X selection can block, so it happens only when asked for.
class CountingSelectionReader : public FakeSelectionReader {
public:
    using FakeSelectionReader::FakeSelectionReader;
    QString selectedText() const override {
        ++reads;
        return FakeSelectionReader::selectedText();
    }
    // Mutable because selectedText is const and still has to count.
    mutable int reads = 0;
};

} // namespace

TEST(InstanceRequest, CommandLineKeepsAppLinksAndTheSelection) {
    CountingSelectionReader selection(QStringLiteral("  selected\ntext "));
    const InstanceRequest request = InstanceRequest::fromCommandLine(
        {QStringLiteral("CadrelMac"), QStringLiteral("cadrel://reset-password?token=abc"),
         QStringLiteral("--save-selection"), QStringLiteral("https://example.com/"),
         QStringLiteral("--other"), QStringLiteral("CADREL://auth/callback?code=1"),
         QStringLiteral("/home/user/file.txt")},
        selection);

    // Of the six arguments after the program name, two are links with the app's scheme; the web
    // address, the unknown option and the file path are dropped.
    ASSERT_EQ(request.links.size(), 2);
    EXPECT_EQ(request.links[0], QUrl(QStringLiteral("cadrel://reset-password?token=abc")));
    EXPECT_EQ(request.links[1].scheme(), QStringLiteral("cadrel"));
    EXPECT_TRUE(request.saveSelection);
    // The text is kept as selected, with its outer spaces and line break.
    EXPECT_EQ(request.selectedText, QStringLiteral("  selected\ntext "));
    EXPECT_EQ(selection.reads, 1);
}

TEST(InstanceRequest, ProgramNameAloneIsAnEmptyRequest) {
    CountingSelectionReader selection(QStringLiteral("unused"));
    // The first argument is the program name and is skipped, even if it would pass as a link.
    const InstanceRequest request =
        InstanceRequest::fromCommandLine({QStringLiteral("cadrel://looks-like-a-link")}, selection);
    EXPECT_TRUE(request.isEmpty());
    EXPECT_EQ(selection.reads, 0);
}

TEST(InstanceRequest, JsonRoundTrip) {
    InstanceRequest request;
    request.links = {QUrl(QStringLiteral("cadrel://reset-password?token=a%20b")),
                     QUrl(QStringLiteral("cadrel://auth/callback?code=x&state=y"))};
    request.saveSelection = true;
    // The line break, the quotes and the non-ASCII characters need escaping or encoding in JSON
    // and must come back unchanged.
    request.selectedText = QStringLiteral("Zeile 1\n\"quoted\" \u00e9\u2713");
    EXPECT_EQ(InstanceRequest::fromJson(request.toJson()), request);

    const InstanceRequest empty;
    EXPECT_EQ(InstanceRequest::fromJson(empty.toJson()), empty);
}

TEST(InstanceRequest, RefusesMalformedJsonAndForeignLinks) {
    // Empty input, a wrong top-level type, either required member missing, links that are not an
    // array, and a document cut short.
    for (const char* json : {"", "[]", "null", "{\"links\":[]}", "{\"saveSelection\":true}",
                             "{\"links\":\"cadrel://x\",\"saveSelection\":false}", "{\"links\":[],"})
        EXPECT_FALSE(InstanceRequest::fromJson(json).has_value()) << json;

    const auto request = InstanceRequest::fromJson(
        R"({"links":["file:///etc/passwd","cadrel://ok",42],"saveSelection":false,"selectedText":"x"})");
    ASSERT_TRUE(request.has_value());
    // The file link and the number 42 are left out without failing the whole request.
    EXPECT_EQ(request->links, QList<QUrl>{QUrl(QStringLiteral("cadrel://ok"))});
    // Text that comes without saveSelection being set is ignored.
    EXPECT_TRUE(request->selectedText.isEmpty());
}

TEST(InstanceRequest, QuickPanelOptionTogglesWithoutReadingTheSelection) {
    CountingSelectionReader selection(QStringLiteral("unused"));
    const InstanceRequest request = InstanceRequest::fromCommandLine(
        {QStringLiteral("CadrelMac"), QStringLiteral("--quick-panel")}, selection);
    EXPECT_TRUE(request.toggleQuickPanel);
    EXPECT_FALSE(request.isEmpty());
    EXPECT_EQ(selection.reads, 0);
    EXPECT_EQ(InstanceRequest::fromJson(request.toJson()), request);
    // A start that predates the option sends no such member: nothing is toggled.
    const auto older = InstanceRequest::fromJson(R"({"links":[],"saveSelection":false})");
    ASSERT_TRUE(older.has_value());
    EXPECT_FALSE(older->toggleQuickPanel);
}
