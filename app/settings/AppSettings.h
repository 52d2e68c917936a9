#pragma once

#include "app/settings/AppearanceMode.h"
#include "app/settings/CopyBehavior.h"
#include "app/settings/ListDensity.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace cadrel::app {

class UserDefaults;

// The preferences keys, verbatim. Some code reads them straight from UserDefaults (the remembered
// variable values read rememberVarValues), so they are public.
namespace SettingsKeys {
inline constexpr char launchAtLogin[] = "cr.launchAtLogin";
inline constexpr char showMenuBarItem[] = "cr.showMenuBarItem";
inline constexpr char defaultCollectionID[] = "cr.defaultCollectionID";
inline constexpr char confirmBeforeDelete[] = "cr.confirmBeforeDelete";
inline constexpr char appearanceMode[] = "cr.appearanceMode";
inline constexpr char listDensity[] = "cr.listDensity";
inline constexpr char promptBodyFontSize[] = "cr.promptBodyFontSize";
inline constexpr char quickPanelCopyBehavior[] = "cr.qpCopyBehavior";
inline constexpr char rememberVarValues[] = "cr.rememberVarValues";
inline constexpr char showRecentsOnEmpty[] = "cr.qpShowRecentsOnEmpty";
inline constexpr char aiDefaultModel[] = "cr.aiDefaultModel";
inline constexpr char aiDefaultTemperature[] = "cr.aiDefaultTemperature";
inline constexpr char sharingDefaultPublic[] = "cr.sharingDefaultPublic";
inline constexpr char sharingCopyOnGenerate[] = "cr.sharingCopyOnGenerate";
inline constexpr char verboseLogging[] = "cr.advancedVerboseLogging";
inline constexpr char expandedCollectionIDs[] = "cr.collectionExpandedIDs";
// The remembered variable values (VariableValueStore); the settings panes clear it.
inline constexpr char varValues[] = "cr.varValues";
// The favicon service of source links (queried with "sz" and "domain"); no settings pane sets it.
inline constexpr char faviconServiceURL[] = "cr.faviconServiceURL";
// Window layout as Qt saves it (QWidget::saveGeometry, QSplitter::saveState); no settings pane.
inline constexpr char mainWindowGeometry[] = "cr.mainWindowGeometry";
inline constexpr char librarySplitterState[] = "cr.librarySplitterState";
} // namespace SettingsKeys

// The application's preferences. Read from UserDefaults once, when created; every assignment is
// written through at once (changed or not), and only a real change emits the property's signal.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(
        bool showMenuBarItem READ showMenuBarItem WRITE setShowMenuBarItem NOTIFY showMenuBarItemChanged)
    Q_PROPERTY(std::optional<qint64> defaultCollectionID READ defaultCollectionID WRITE setDefaultCollectionID
                   NOTIFY defaultCollectionIDChanged)
    Q_PROPERTY(bool confirmBeforeDelete READ confirmBeforeDelete WRITE setConfirmBeforeDelete NOTIFY
                   confirmBeforeDeleteChanged)
    Q_PROPERTY(cadrel::app::AppearanceMode appearanceMode READ appearanceMode WRITE setAppearanceMode NOTIFY
                   appearanceModeChanged)
    Q_PROPERTY(
        cadrel::app::ListDensity listDensity READ listDensity WRITE setListDensity NOTIFY listDensityChanged)
    Q_PROPERTY(double promptBodyFontSize READ promptBodyFontSize WRITE setPromptBodyFontSize NOTIFY
                   promptBodyFontSizeChanged)
    Q_PROPERTY(cadrel::app::CopyBehavior quickPanelCopyBehavior READ quickPanelCopyBehavior WRITE
                   setQuickPanelCopyBehavior NOTIFY quickPanelCopyBehaviorChanged)
    Q_PROPERTY(bool rememberVarValues READ rememberVarValues WRITE setRememberVarValues NOTIFY
                   rememberVarValuesChanged)
    Q_PROPERTY(bool showRecentsOnEmpty READ showRecentsOnEmpty WRITE setShowRecentsOnEmpty NOTIFY
                   showRecentsOnEmptyChanged)
    Q_PROPERTY(
        QString aiDefaultModel READ aiDefaultModel WRITE setAiDefaultModel NOTIFY aiDefaultModelChanged)
    Q_PROPERTY(double aiDefaultTemperature READ aiDefaultTemperature WRITE setAiDefaultTemperature NOTIFY
                   aiDefaultTemperatureChanged)
    Q_PROPERTY(bool sharingDefaultPublic READ sharingDefaultPublic WRITE setSharingDefaultPublic NOTIFY
                   sharingDefaultPublicChanged)
    Q_PROPERTY(bool sharingCopyOnGenerate READ sharingCopyOnGenerate WRITE setSharingCopyOnGenerate NOTIFY
                   sharingCopyOnGenerateChanged)
    Q_PROPERTY(bool verboseLogging READ verboseLogging WRITE setVerboseLogging NOTIFY verboseLoggingChanged)
    Q_PROPERTY(QSet<qint64> expandedCollectionIDs READ expandedCollectionIDs WRITE setExpandedCollectionIDs
                   NOTIFY expandedCollectionIDsChanged)

public:
    static constexpr double defaultPromptBodyFontSize = 14.0;
    static constexpr double defaultAiTemperature = 0.7;
    static inline const QString defaultAiModel = QStringLiteral("openai/gpt-4o-mini");

    // Reads every key by its rule; writes nothing. `defaults` must outlive this object.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);
    // The file the settings are written to (a control changing one on every step holds its saves
    // back while it is worked, PreferenceGesture).
    UserDefaults& defaults() const { return *m_defaults; }

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool showMenuBarItem() const { return m_showMenuBarItem; }
    std::optional<qint64> defaultCollectionID() const { return m_defaultCollectionID; }
    bool confirmBeforeDelete() const { return m_confirmBeforeDelete; }
    AppearanceMode appearanceMode() const { return m_appearanceMode; }
    ListDensity listDensity() const { return m_listDensity; }
    double promptBodyFontSize() const { return m_promptBodyFontSize; }
    CopyBehavior quickPanelCopyBehavior() const { return m_quickPanelCopyBehavior; }
    bool rememberVarValues() const { return m_rememberVarValues; }
    bool showRecentsOnEmpty() const { return m_showRecentsOnEmpty; }
    QString aiDefaultModel() const { return m_aiDefaultModel; }
    // Read from the preferences file each time; the built-in address when none is stored.
    QString faviconServiceURL() const;
    static inline const QString defaultFaviconServiceURL =
        QStringLiteral("https://www.google.com/s2/favicons");
    // A window layout blob (a SettingsKeys layout key), read from the preferences file each time.
    std::optional<QByteArray> layoutState(const char* key) const;
    void setLayoutState(const char* key, const QByteArray& state);
    double aiDefaultTemperature() const { return m_aiDefaultTemperature; }
    bool sharingDefaultPublic() const { return m_sharingDefaultPublic; }
    bool sharingCopyOnGenerate() const { return m_sharingCopyOnGenerate; }
    bool verboseLogging() const { return m_verboseLogging; }
    QSet<qint64> expandedCollectionIDs() const { return m_expandedCollectionIDs; }

    void setLaunchAtLogin(bool value);
    void setShowMenuBarItem(bool value);
    void setDefaultCollectionID(std::optional<qint64> value);
    void setConfirmBeforeDelete(bool value);
    void setAppearanceMode(AppearanceMode value);
    void setListDensity(ListDensity value);
    void setPromptBodyFontSize(double value);
    void setQuickPanelCopyBehavior(CopyBehavior value);
    void setRememberVarValues(bool value);
    void setShowRecentsOnEmpty(bool value);
    void setAiDefaultModel(const QString& value);
    void setAiDefaultTemperature(double value);
    void setSharingDefaultPublic(bool value);
    void setSharingCopyOnGenerate(bool value);
    void setVerboseLogging(bool value);
    void setExpandedCollectionIDs(const QSet<qint64>& value);

    // The ids in ascending order as a compact JSON array, e.g. [3,7,12].
    static QByteArray encodeCollectionIDs(const QSet<qint64>& ids);
    // Nothing unless `data` is a JSON array of integers.
    static std::optional<QSet<qint64>> decodeCollectionIDs(const QByteArray& data);

signals:
    void launchAtLoginChanged();
    void showMenuBarItemChanged();
    void defaultCollectionIDChanged();
    void confirmBeforeDeleteChanged();
    void appearanceModeChanged();
    void listDensityChanged();
    void promptBodyFontSizeChanged();
    void quickPanelCopyBehaviorChanged();
    void rememberVarValuesChanged();
    void showRecentsOnEmptyChanged();
    void aiDefaultModelChanged();
    void aiDefaultTemperatureChanged();
    void sharingDefaultPublicChanged();
    void sharingCopyOnGenerateChanged();
    void verboseLoggingChanged();
    void expandedCollectionIDsChanged();

private:
    bool storedBoolOr(const char* key, bool fallback) const;
    template <typename T, typename Write>
    void assign(T& field, const T& value, void (AppSettings::*changed)(), Write write);

    UserDefaults* m_defaults;
    bool m_launchAtLogin;
    bool m_showMenuBarItem;
    std::optional<qint64> m_defaultCollectionID;
    bool m_confirmBeforeDelete;
    AppearanceMode m_appearanceMode;
    ListDensity m_listDensity;
    double m_promptBodyFontSize;
    CopyBehavior m_quickPanelCopyBehavior;
    bool m_rememberVarValues;
    bool m_showRecentsOnEmpty;
    QString m_aiDefaultModel;
    double m_aiDefaultTemperature;
    bool m_sharingDefaultPublic;
    bool m_sharingCopyOnGenerate;
    bool m_verboseLogging;
    QSet<qint64> m_expandedCollectionIDs;
};

} // namespace cadrel::app
