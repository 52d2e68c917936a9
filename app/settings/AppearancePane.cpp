/*
 * Builds the pane's three sections and ties them to the settings. Each control writes its new
 * value to AppSettings; for the mode and the font size, the change signal then calls showMode or
 * showFontSize, which read the value back and update the widgets, so a change made elsewhere shows
 * here too. The density picker is filled once and after that only writes. The two refresh methods
 * must not store anything, or showing a value could overwrite it.
 */
#include "app/settings/AppearancePane.h"

#include "app/settings/AppSettings.h"
#include "app/settings/PreferenceGesture.h"
#include "theme/AppColors.h"
#include "theme/ColorMath.h"
#include "theme/MacDesignTokens.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace cadrel::app {

namespace {

QString modeLabel(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::system:
        return QStringLiteral("Follow system");
    case AppearanceMode::light:
        return QStringLiteral("Light");
    case AppearanceMode::dark:
        return QStringLiteral("Dark");
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn when a
    // new mode lacks a case.
    return {};
}

QString densityLabel(ListDensity density) {
    switch (density) {
    case ListDensity::compact:
        return QStringLiteral("Compact");
    case ListDensity::regular:
        return QStringLiteral("Regular");
    case ListDensity::comfortable:
        return QStringLiteral("Comfortable");
    }
    return {};
}

} // namespace

AppearancePane::AppearancePane(SettingsServices services, QWidget* parent)
    : SettingsForm(parent), m_services(services) {
    AppSettings& settings = m_services.settings;

    QFormLayout* appearance = addSection("Appearance");
    auto* segments = new QWidget(this);
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The group is exclusive by default: checking one segment unchecks the others, which showMode
    // relies on.
    auto* group = new QButtonGroup(this);
    for (AppearanceMode mode : AppearanceModes::allCases()) {
        auto* button = new QPushButton(modeLabel(mode), segments);
        button->setCheckable(true);
        group->addButton(button);
        row->addWidget(button);
        m_modes.append(button);
        // The user's click emits clicked, setChecked does not, so showMode can check a button
        // without storing the mode again.
        connect(button, &QPushButton::clicked, &settings,
                [&settings, mode] { settings.setAppearanceMode(mode); });
    }
    appearance->addRow("Mode", segments);
    // The chosen mode is filled with the accent, the others sit on a faint fill, so the choice
    // reads at a glance in either appearance.
    theme::ThemeBinding::bind(this, [this, segments] {
        // The colours are looked up inside the callback, not captured, so each run uses the
        // palette of that moment.
        const QPalette& pal = palette();
        const QColor accent = theme::AppColors::accentFill().resolve(pal);
        const QColor idle = theme::AppColors::subtleFill(pal);
        const QColor edge = theme::MacDesignTokens::hairline().resolve(pal);
        segments->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                "padding: 5px 14px; }"
                "QPushButton:checked { background: %4; color: white; border-color: %4; "
                "font-weight: 600; }")
                .arg(theme::ColorMath::css(idle), theme::ColorMath::css(pal.color(QPalette::WindowText)),
                     theme::ColorMath::css(edge), theme::ColorMath::css(accent)));
    });
    connect(&settings, &AppSettings::appearanceModeChanged, this, &AppearancePane::showMode);
    showMode();

    QFormLayout* density = addSection("Density");
    m_density = new QComboBox(this);
    for (ListDensity value : ListDensities::allCases())
        m_density->addItem(densityLabel(value), ListDensities::rawValue(value));
    // Rows follow allCases(), so a row number is also an index into that list: row 1 is regular
    // here and in the handler below.
    m_density->setCurrentIndex(int(ListDensities::allCases().indexOf(settings.listDensity())));
    connect(m_density, &QComboBox::activated, &settings,
            [&settings](int index) { settings.setListDensity(ListDensities::allCases().at(index)); });
    density->addRow("List density", m_density);

    QFormLayout* body = addSection("Prompt body");
    m_fontSizeLabel = plainLabel({}, this);
    m_fontSizeLabel->setFont(theme::TextStyles::systemFont(11, QFont::Normal, true));
    setSecondary(m_fontSizeLabel);
    body->addRow("Editor font size", m_fontSizeLabel);
    m_fontSize = new QSlider(Qt::Horizontal, this);
    // The range must be set before valueChanged is connected: a new slider stands at 0, so this
    // moves it to 11, and a connected handler would store 11 over the user's size.
    m_fontSize->setRange(11, 20);
    m_fontSize->setSingleStep(1);
    m_fontSize->setPageStep(1);
    connect(m_fontSize, &QSlider::valueChanged, &settings,
            [&settings](int points) { settings.setPromptBodyFontSize(points); });
    // Each step of a drag stores a size; the watcher holds back the file's save until the gesture
    // settles. It belongs to the slider and goes with it.
    PreferenceGesture::watch(m_fontSize, m_services.defaults);
    body->addRow(m_fontSize);
    m_sample = plainLabel(QString::fromUtf8("Sample prompt body \u2014 lorem ipsum dolor sit amet."), this);
    m_sample->setObjectName("fontSample");
    m_sample->setWordWrap(true);
    m_sample->setMargin(8);
    theme::ThemeBinding::bind(this, [this] {
        QColor fill = theme::AppColors::subtleFill(palette());
        // Scales the fill's own alpha instead of replacing it: 0.5 becomes 0.2.
        fill.setAlphaF(fill.alphaF() * 0.4);
        m_sample->setStyleSheet(QStringLiteral("QLabel#fontSample { background: rgba(%1, %2, %3, %4); "
                                               "border-radius: 6px; }")
                                    .arg(fill.red())
                                    .arg(fill.green())
                                    .arg(fill.blue())
                                    .arg(fill.alphaF()));
    });
    body->addRow(m_sample);
    connect(&settings, &AppSettings::promptBodyFontSizeChanged, this, &AppearancePane::showFontSize);
    showFontSize();
}

QAbstractButton* AppearancePane::modeButton(int index) const {
    return m_modes.value(index);
}

QString AppearancePane::sizeText(double points) {
    // Casting a double that is NaN or beyond qint64's range is undefined, so such sizes stop here.
    // Within the limit the fraction is dropped: 14.9 gives "14 pt".
    if (!std::isfinite(points) || std::fabs(points) > 1e15)
        return QStringLiteral("?");
    return QString::number(static_cast<qint64>(std::trunc(points))) + QStringLiteral(" pt");
}

void AppearancePane::showMode() {
    const int index = int(AppearanceModes::allCases().indexOf(m_services.settings.appearanceMode()));
    // value() gives null for an index outside the list, including the -1 of a failed indexOf.
    if (QAbstractButton* button = m_modes.value(index))
        button->setChecked(true);
}

void AppearancePane::showFontSize() {
    const double points = m_services.settings.promptBodyFontSize();
    m_fontSizeLabel->setText(sizeText(points));
    {
        // A stored size outside the range shows as stored until the slider is moved.
        const QSignalBlocker blocker(m_fontSize);
        // The slider clamps to its range: a stored 24 puts the handle at 20 while the label reads
        // "24 pt". Unblocked, that clamped 20 would be stored over the 24. A size that is not
        // finite puts the handle at 14.
        m_fontSize->setValue(std::isfinite(points) ? int(std::lround(points)) : 14);
    }
    QFont font = theme::TextStyles::systemFont(14, QFont::Normal, true);
    // QFont needs a size above zero; anything unusable leaves the sample at 14.
    if (std::isfinite(points) && points > 0 && points < 1000)
        font.setPointSizeF(points);
    m_sample->setFont(font);
}

} // namespace cadrel::app
