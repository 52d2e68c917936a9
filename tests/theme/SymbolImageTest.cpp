/*
 * Checks the symbol table from three sides: each symbol has an icon in both appearances, each
 * symbol name found in the code is in the table, and each character of a glyph is covered by a
 * project font. The names come from two helpers, one asking the enumerations and content tables,
 * the other scanning the source text for dotted literals. The scan also catches dotted strings of
 * other kinds, which notSymbols takes out again.
 */
#include "theme/SymbolImage.h"
#include "app/auth/OnboardingModel.h"
#include "app/library-model/FilterPopoverModel.h"
#include "app/library-model/LibraryScope.h"
#include "app/library-model/PromptSort.h"
#include "core/models/OutputType.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace SymbolImage = cadrel::theme::SymbolImage;

namespace {

// Dotted names in the sources that are identifiers, not symbols.
const QSet<QString> notSymbols{
    "com.cadrel",      "com.cadrel.shared", "group.app.cadrel", "org.freedesktop.appearance",
    "cadrel.defaults", "image.png",         "import.files",     "import.position",
    "cadrel.network",  "cadrel.store",      "cadrel.sync",      "org.freedesktop.secrets"};

// Symbol names the code derives from its enumerations and content tables.
QStringList derivedSymbols() {
    using namespace cadrel;
    QStringList names;
    for (core::OutputType type : core::OutputTypes::allCases())
        names << core::OutputTypes::sfSymbol(type);
    for (app::PromptSort sort : app::PromptSorts::allCases())
        names << app::PromptSorts::sfSymbol(sort);
    for (app::LibraryScope scope : app::LibraryScopes::allCases())
        names << app::LibraryScopes::icon(scope);
    // These flags are listed by hand, unlike the enumerations above with their allCases(), so a
    // new flag is checked only once it is added here.
    for (app::FilterPopoverModel::StatusFlag flag :
         {app::FilterPopoverModel::StatusFlag::favorites, app::FilterPopoverModel::StatusFlag::hasVariables,
          app::FilterPopoverModel::StatusFlag::shared, app::FilterPopoverModel::StatusFlag::drafts})
        names << app::FilterPopoverModel::statusSymbol(flag);
    for (const auto& choice : app::OnboardingModel::useCases())
        names << choice.icon;
    for (const auto& bullet : app::OnboardingModel::featureBullets(QString()))
        names << bullet.icon;
    // Entries without a symbol give an empty name, which is nothing to look up in the table.
    names.removeAll(QString());
    return names;
}

// Every dotted lower-case string literal in the product's sources ("doc.on.doc").
QSet<QString> dottedLiterals() {
    // The quotes on both sides make the pattern match whole literals only, and at least one dot is
    // required: "doc.on.doc" is taken, "doc" and "Doc.on" are not. File names such as "image.png"
    // fit as well, hence notSymbols.
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    QSet<QString> names;
    for (const char* folder : {"app", "theme", "core"}) {
        QDirIterator files(QStringLiteral(CADREL_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : literal.globalMatch(text))
                names.insert(match.captured(1));
        }
    }
    return names - notSymbols;
}

} // namespace

// A bare X server has no desktop icon theme: every symbol must still render, light and dark.
TEST(SymbolImage, EverySymbolResolvesInTheApplicationsIconTheme) {
    // The icon theme is set to the bare fallback theme first, so that icons of the desktop running
    // the test cannot stand in for missing ones.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    for (bool dark : {false, true}) {
        SymbolImage::useIconTheme(dark);
        for (const QString& symbol : SymbolImage::symbols()) {
            const QIcon icon = SymbolImage::icon(symbol);
            EXPECT_FALSE(icon.isNull())
                << symbol.toStdString() << " (" << SymbolImage::iconName(symbol).toStdString()
                << (dark ? ", dark)" : ", light)");
            // An icon object may exist and still yield no picture, so it is also drawn at size 16.
            EXPECT_FALSE(SymbolImage::tinted(icon, 16, Qt::black).isNull()) << symbol.toStdString();
        }
    }
    // The icon theme is shared by the whole process and the loop ends on dark, so light is put
    // back for the tests that follow.
    SymbolImage::useIconTheme(false);
}

TEST(SymbolImage, EverySymbolTheCodeNamesIsInTheTable) {
    const QStringList table = SymbolImage::symbols();
    for (const QString& name : derivedSymbols())
        EXPECT_TRUE(table.contains(name)) << name.toStdString();
    const QSet<QString> literals = dottedLiterals();
    // With a wrong source folder the scan would return an empty set and the loop below would pass
    // without checking anything; one name known to be in the sources rules that out.
    ASSERT_TRUE(literals.contains(QStringLiteral("doc.on.doc"))) << "the source scan found nothing";
    for (const QString& name : literals)
        EXPECT_TRUE(table.contains(name))
            << name.toStdString() << ": add it to the symbol table, or to notSymbols if it is no symbol";
}

// Symbols drawn inside text must exist in a font install-deps installs, not in whatever the
// machine happens to have.
TEST(SymbolImage, EveryGlyphExistsInAnInstalledProjectFont) {
    QList<QFont> fonts;
    for (const char* family :
         {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Noto Color Emoji", "Symbola"}) {
        QFont font(QString::fromLatin1(family));
        // Qt otherwise borrows missing characters from other fonts, and the check would no longer
        // speak for this family.
        font.setStyleStrategy(QFont::NoFontMerging);
        // QFont accepts a family that is not there and quietly uses another; QFontInfo tells which
        // one was really chosen.
        ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(family)) << family << " is not installed";
        fonts << font;
    }
    for (const QString& symbol : SymbolImage::symbols()) {
        // Characters beyond U+FFFF take two QChars, so the glyph is turned into whole code points
        // first. Each code point may be covered by a different font of the list.
        for (char32_t codePoint : SymbolImage::glyph(symbol).toUcs4()) {
            const bool covered = std::any_of(fonts.cbegin(), fonts.cend(), [codePoint](const QFont& font) {
                return QFontMetrics(font).inFontUcs4(codePoint);
            });
            EXPECT_TRUE(covered) << symbol.toStdString() << ": U+" << std::hex << uint(codePoint);
        }
    }
}
