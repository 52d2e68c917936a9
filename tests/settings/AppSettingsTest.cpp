/*
 * Checks how AppSettings turns raw values in UserDefaults into typed preferences, and what its
 * setters write back. An AppSettings reads the stored values when it is built and then answers
 * from its own copy, so tests write a raw value first and construct a new object to see its
 * effect. Setters work the other way, updating the object, its change signals and the stored key
 * together. How strictly a stored value is read differs by preference: some accept only the exact
 * kind, others convert numbers and texts, and zero is a value for one number and means unset for
 * others.
 */
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace cadrel::app;
namespace K = SettingsKeys;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty temporary folder
// and no value leaks from one test to the next.
class AppSettingsTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("preferences.json"); }
    QTemporaryDir m_dir;
    // Must stay declared after m_dir: members are initialised in declaration order and path()
    // reads m_dir. The reverse order of destruction also keeps the folder in place until the
    // defaults object is gone.
    UserDefaults m_defaults{path()};
};

} // namespace

TEST_F(AppSettingsTest, NoStoredKeysGiveTheDefaults) {
    // Neither a file nor a key exists yet, so each value checked below is a built-in fallback.
    AppSettings s(m_defaults);
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_TRUE(s.showMenuBarItem());
    EXPECT_FALSE(s.defaultCollectionID().has_value());
    EXPECT_TRUE(s.confirmBeforeDelete());
    EXPECT_EQ(s.appearanceMode(), AppearanceMode::system);
    EXPECT_EQ(s.listDensity(), ListDensity::regular);
    EXPECT_EQ(s.promptBodyFontSize(), 14.0);
    EXPECT_EQ(s.quickPanelCopyBehavior(), CopyBehavior::copy);
    EXPECT_TRUE(s.rememberVarValues());
    EXPECT_TRUE(s.showRecentsOnEmpty());
    EXPECT_EQ(s.aiDefaultModel(), "openai/gpt-4o-mini");
    EXPECT_EQ(s.aiDefaultTemperature(), 0.7);
    EXPECT_FALSE(s.sharingDefaultPublic());
    EXPECT_TRUE(s.sharingCopyOnGenerate());
    EXPECT_FALSE(s.verboseLogging());
    EXPECT_TRUE(s.expandedCollectionIDs().isEmpty());
    // Creating the object writes nothing.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AppSettingsTest, ChoicesNeedAnExactRawValue) {
    struct Case {
        QVariant stored;
        AppearanceMode appearance;
        ListDensity density;
        CopyBehavior copy;
    };
    // Each row's value is stored under all three keys, so a row shows both a match and the
    // fallbacks. "compact" is a list density only: density becomes compact while appearance falls
    // back to system and copy behaviour to copy. Differences in case, a leading space, empty text,
    // a number and a list containing "dark" all fall back.
    const Case cases[] = {
        {"dark", AppearanceMode::dark, ListDensity::regular, CopyBehavior::copy},
        {"Dark", AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
        {"LIGHT", AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
        {"compact", AppearanceMode::system, ListDensity::compact, CopyBehavior::copy},
        {"copyHide", AppearanceMode::system, ListDensity::regular, CopyBehavior::copyHide},
        {"copyhide", AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
        {" light", AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
        {"", AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
        {qint64(1), AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
        {QVariantList{"dark"}, AppearanceMode::system, ListDensity::regular, CopyBehavior::copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        for (const char* key : {K::appearanceMode, K::listDensity, K::quickPanelCopyBehavior})
            m_defaults.setObject(key, c.stored);
        // Built inside the loop because an existing object would not notice the values just
        // stored.
        AppSettings s(m_defaults);
        EXPECT_EQ(s.appearanceMode(), c.appearance);
        EXPECT_EQ(s.listDensity(), c.density);
        EXPECT_EQ(s.quickPanelCopyBehavior(), c.copy);
    }
}

TEST_F(AppSettingsTest, BooleansWithADefaultOfTrueAcceptOnlyAStoredBoolean) {
    using Getter = std::function<bool(const AppSettings&)>;
    // std::function can call a const member function through a reference to the object, so each
    // getter can be listed beside its key and run by one loop.
    const std::pair<const char*, Getter> rows[] = {
        {K::showMenuBarItem, &AppSettings::showMenuBarItem},
        {K::confirmBeforeDelete, &AppSettings::confirmBeforeDelete},
        {K::rememberVarValues, &AppSettings::rememberVarValues},
        {K::showRecentsOnEmpty, &AppSettings::showRecentsOnEmpty},
        {K::sharingCopyOnGenerate, &AppSettings::sharingCopyOnGenerate},
    };
    for (const auto& [key, get] : rows) {
        SCOPED_TRACE(key);
        for (const QVariant& wrongKind :
             {QVariant("false"), QVariant("NO"), QVariant(qint64(0)), QVariant(0.0)}) {
            // These values stand for false, so a loose reading would switch the preference off.
            // Getting true shows that a value of the wrong kind counts as absent and the default
            // applies.
            m_defaults.setObject(key, wrongKind);
            EXPECT_TRUE(get(AppSettings(m_defaults)));
        }
        // A stored boolean replaces the wrong kind under the same key, and only now does the
        // getter return false.
        m_defaults.setBool(key, false);
        EXPECT_FALSE(get(AppSettings(m_defaults)));
    }
}

TEST_F(AppSettingsTest, BooleansWithADefaultOfFalseReadLoosely) {
    // These read like the platform's boolean reading: numbers and yes/true texts count.
    m_defaults.setString(K::launchAtLogin, "YES");
    m_defaults.setInteger(K::sharingDefaultPublic, 1);
    // A text that is not one of the accepted yes/true words reads as false, so "nope" does not
    // count as true merely for being non-empty.
    m_defaults.setString(K::verboseLogging, "nope");
    AppSettings s(m_defaults);
    EXPECT_TRUE(s.launchAtLogin());
    EXPECT_TRUE(s.sharingDefaultPublic());
    EXPECT_FALSE(s.verboseLogging());
}

// A temperature of 0.00 is a real choice: it reads back as 0.00. Absent or not a number: 0.7.
TEST_F(AppSettingsTest, StoredZeroTemperatureStaysZero) {
    {
        // The setter is given 0.0, and the kind checked afterwards shows that it is stored as a
        // real number, not dropped or treated as a removal.
        AppSettings s(m_defaults);
        s.setAiDefaultTemperature(0.0);
    }
    EXPECT_EQ(m_defaults.kind(K::aiDefaultTemperature), UserDefaults::Kind::real);
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultTemperature(), 0.0);
    // The kind of number does not matter: an integer 0 is a temperature of 0.0 as well.
    m_defaults.setInteger(K::aiDefaultTemperature, 0);
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultTemperature(), 0.0);
    m_defaults.setString(K::aiDefaultTemperature, "warm");
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultTemperature(), 0.7);
    m_defaults.remove(K::aiDefaultTemperature);
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultTemperature(), 0.7);
}

// The opposite of the temperature rule: a stored 0 for the font size gives 14.0, and for the
// default collection it gives no collection. Collection id 0 therefore cannot be chosen as a
// default.
TEST_F(AppSettingsTest, ZeroMeansUnsetForNumbers) {
    m_defaults.setInteger(K::promptBodyFontSize, 0);
    m_defaults.setInteger(K::defaultCollectionID, 0);
    AppSettings zeros(m_defaults);
    EXPECT_EQ(zeros.promptBodyFontSize(), 14.0);
    EXPECT_FALSE(zeros.defaultCollectionID().has_value());

    m_defaults.setReal(K::aiDefaultTemperature, 1.25);
    m_defaults.setString(K::promptBodyFontSize, "17.5"); // a numeric text reads as its number
    m_defaults.setInteger(K::defaultCollectionID, 42);
    AppSettings set(m_defaults);
    EXPECT_EQ(set.aiDefaultTemperature(), 1.25);
    EXPECT_EQ(set.promptBodyFontSize(), 17.5);
    EXPECT_EQ(set.defaultCollectionID(), 42);

    // Clearing the choice writes an integer 0 and keeps the key. By the rule above, that 0 reads
    // back as no collection at the next start.
    set.setDefaultCollectionID(std::nullopt);
    EXPECT_EQ(m_defaults.kind(K::defaultCollectionID), UserDefaults::Kind::integer);
    EXPECT_EQ(m_defaults.integer(K::defaultCollectionID), 0);
}

TEST_F(AppSettingsTest, OnlyAMissingModelGivesTheDefaultModel) {
    // An empty text is still a stored text, so it is returned as it is; the default model does not
    // replace it.
    m_defaults.setString(K::aiDefaultModel, "");
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultModel(), "");
    // The bytes spell a usable model name, but they are stored as data and not as text, so the
    // default is used.
    m_defaults.setData(K::aiDefaultModel, "anthropic/claude");
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultModel(), "openai/gpt-4o-mini");
    m_defaults.setString(K::aiDefaultModel, "anthropic/claude-3.5-sonnet");
    EXPECT_EQ(AppSettings(m_defaults).aiDefaultModel(), "anthropic/claude-3.5-sonnet");
}

TEST_F(AppSettingsTest, ExpandedCollectionsAreASortedJsonArrayOfData) {
    AppSettings s(m_defaults);
    // QSet has no fixed iteration order, so the ids are sorted before writing: {12, 3, 7} gives
    // the bytes [3,7,12], the same for equal sets.
    s.setExpandedCollectionIDs({12, 3, 7});
    EXPECT_EQ(m_defaults.data(K::expandedCollectionIDs), QByteArray("[3,7,12]"));
    EXPECT_EQ(AppSettings(m_defaults).expandedCollectionIDs(), (QSet<qint64>{3, 7, 12}));

    // Repeated ids are accepted and collapse in the set, so [5,5,9] reads as {5, 9}.
    m_defaults.setData(K::expandedCollectionIDs, "[5,5,9]");
    EXPECT_EQ(AppSettings(m_defaults).expandedCollectionIDs(), (QSet<qint64>{5, 9}));

    // One unsuitable element rejects the whole array: [1,"2"] gives an empty set, not {1}.
    // Fractions, nested arrays, null, an object and text that is not JSON end the same way, with
    // no partial result.
    for (const QByteArray& bad : {QByteArray("[1,\"2\"]"), QByteArray("[1.5]"), QByteArray("{}"),
                                  QByteArray("[[1]]"), QByteArray("not json"), QByteArray("[null]")}) {
        m_defaults.setData(K::expandedCollectionIDs, bad);
        EXPECT_TRUE(AppSettings(m_defaults).expandedCollectionIDs().isEmpty()) << bad.constData();
    }
    m_defaults.setString(K::expandedCollectionIDs, "[1,2]"); // text, not data
    EXPECT_TRUE(AppSettings(m_defaults).expandedCollectionIDs().isEmpty());
}

TEST_F(AppSettingsTest, EveryAssignmentWritesButOnlyAChangeSignals) {
    AppSettings s(m_defaults);
    QSignalSpy appearance(&s, &AppSettings::appearanceModeChanged);
    QSignalSpy ids(&s, &AppSettings::expandedCollectionIDsChanged);

    s.setAppearanceMode(AppearanceMode::system); // the value it already holds
    EXPECT_EQ(appearance.size(), 0);
    // The key was absent until now, so finding "system" there shows that the write does not depend
    // on the value having changed.
    EXPECT_EQ(m_defaults.string(K::appearanceMode), QString("system"));

    s.setAppearanceMode(AppearanceMode::dark);
    EXPECT_EQ(appearance.size(), 1);
    EXPECT_EQ(m_defaults.string(K::appearanceMode), QString("dark"));

    s.setExpandedCollectionIDs({1, 2});
    // Sets are compared by content, so the second call signals nothing and the count stays at 1.
    s.setExpandedCollectionIDs({2, 1}); // same set
    EXPECT_EQ(ids.size(), 1);

    // A key removed behind the object's back comes back on the next assignment, silently.
    m_defaults.remove(K::appearanceMode);
    // The object still holds dark, so there is no change to signal, but the write happens anyway
    // and restores the key.
    s.setAppearanceMode(AppearanceMode::dark);
    EXPECT_EQ(appearance.size(), 1);
    EXPECT_EQ(m_defaults.string(K::appearanceMode), QString("dark"));
}

TEST_F(AppSettingsTest, DirectWritesAreSeenOnlyAtTheNextStart) {
    AppSettings s(m_defaults);
    m_defaults.setBool(K::rememberVarValues, false);
    // The old object keeps the true it read when it was built, although false is now stored; the
    // new object on the next line reads the false.
    EXPECT_TRUE(s.rememberVarValues());
    EXPECT_FALSE(AppSettings(m_defaults).rememberVarValues());
}

TEST_F(AppSettingsTest, EveryPreferencePersistsAcrossInstances) {
    {
        // Uses its own UserDefaults on the file instead of the fixture's, and the block destroys
        // it, along with the settings, before the file is read again.
        UserDefaults defaults(path());
        AppSettings s(defaults);
        // Each value set here differs from the fallback, so a preference that failed to persist
        // would show its default and fail the check below.
        s.setLaunchAtLogin(true);
        s.setShowMenuBarItem(false);
        s.setDefaultCollectionID(77);
        s.setConfirmBeforeDelete(false);
        s.setAppearanceMode(AppearanceMode::light);
        s.setListDensity(ListDensity::comfortable);
        s.setPromptBodyFontSize(18.5);
        s.setQuickPanelCopyBehavior(CopyBehavior::copyPaste);
        s.setRememberVarValues(false);
        s.setShowRecentsOnEmpty(false);
        s.setAiDefaultModel("meta/llama");
        s.setAiDefaultTemperature(1.1);
        s.setSharingDefaultPublic(true);
        s.setSharingCopyOnGenerate(false);
        s.setVerboseLogging(true);
        s.setExpandedCollectionIDs({4, 2});
    }
    // A new UserDefaults shares no memory with the first, so the values can reach it only through
    // the file.
    UserDefaults defaults(path());
    AppSettings s(defaults);
    EXPECT_TRUE(s.launchAtLogin());
    EXPECT_FALSE(s.showMenuBarItem());
    EXPECT_EQ(s.defaultCollectionID(), 77);
    EXPECT_FALSE(s.confirmBeforeDelete());
    EXPECT_EQ(s.appearanceMode(), AppearanceMode::light);
    EXPECT_EQ(s.listDensity(), ListDensity::comfortable);
    EXPECT_EQ(s.promptBodyFontSize(), 18.5);
    EXPECT_EQ(s.quickPanelCopyBehavior(), CopyBehavior::copyPaste);
    EXPECT_FALSE(s.rememberVarValues());
    EXPECT_FALSE(s.showRecentsOnEmpty());
    EXPECT_EQ(s.aiDefaultModel(), "meta/llama");
    // Compared exactly, although 1.1 has no exact binary form, so the number must survive being
    // written and read without losing precision.
    EXPECT_EQ(s.aiDefaultTemperature(), 1.1);
    EXPECT_TRUE(s.sharingDefaultPublic());
    EXPECT_FALSE(s.sharingCopyOnGenerate());
    EXPECT_TRUE(s.verboseLogging());
    EXPECT_EQ(s.expandedCollectionIDs(), (QSet<qint64>{2, 4}));
    // The keys as the file holds them.
    for (const char* key :
         {K::quickPanelCopyBehavior, K::showRecentsOnEmpty, K::verboseLogging, K::expandedCollectionIDs})
        EXPECT_TRUE(defaults.contains(key)) << key;
}

TEST(SettingsEnums, RawValuesInPickerOrder) {
    // The order of the list is part of the check, so reordering the cases fails here even if none
    // is added or removed.
    EXPECT_EQ(AppearanceModes::allCases(),
              (QList<AppearanceMode>{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark}));
    EXPECT_EQ(ListDensities::rawValue(ListDensity::comfortable), "comfortable");
    EXPECT_EQ(CopyBehaviors::rawValue(CopyBehavior::copyPaste), "copyPaste");
    // fromRawValue undoes rawValue for the exact text. Changing only the capital P to "copypaste"
    // gives no value at all, which is what lets the settings fall back to their default.
    EXPECT_EQ(CopyBehaviors::fromRawValue("copyPaste"), CopyBehavior::copyPaste);
    EXPECT_FALSE(CopyBehaviors::fromRawValue("copypaste").has_value());
}
