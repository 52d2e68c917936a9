#include "app/settings/AboutPane.h"

#include "app/settings/Diagnostics.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsShellHooks.h"
#include "core/api/BundleInfo.h"
#include "theme/BrandLogo.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

using theme::TextStyles::TextStyle;

namespace {

QLabel* centred(const QString& text, const QFont& font, QWidget* parent) {
    QLabel* label = SettingsForm::plainLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

AboutPane::AboutPane(SettingsShellHooks& shell, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new theme::BrandLogo(56, this), 0, Qt::AlignHCenter);
    QFont nameFont = theme::TextStyles::font(TextStyle::title3);
    nameFont.setWeight(QFont::DemiBold);
    column->addWidget(centred("Cadrel for Linux", nameFont, this));

    // A nested layout with its own spacing of 2 makes the three small lines read as one group
    // inside the column's spacing of 16.
    auto* block = new QVBoxLayout;
    block->setSpacing(2);
    m_version = centred(versionText(), theme::TextStyles::font(TextStyle::subheadline), this);
    SettingsForm::setSecondary(m_version);
    m_system = centred(Diagnostics::platformText(), theme::TextStyles::font(TextStyle::caption2), this);
    SettingsForm::setSecondary(m_system);
    QLabel* copyright = centred(QString::fromUtf8("\u00a9 2026 Cadrel. All rights reserved."),
                                theme::TextStyles::font(TextStyle::caption2), this);
    SettingsForm::setSecondary(copyright);
    block->addWidget(m_version);
    block->addWidget(m_system);
    block->addWidget(copyright);
    column->addLayout(block);

    auto* links = new QHBoxLayout;
    links->setSpacing(12);
    links->addStretch(1);
    // Each path is appended to the website address, so the empty one opens the address itself.
    const QList<std::pair<QString, QString>> pages = {
        {"Website", {}}, {"Privacy", "/privacy"}, {"Terms", "/terms"}};
    for (const auto& [title, path] : pages) {
        auto* link = new QPushButton(title, this);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(theme::TextStyles::font(TextStyle::subheadline));
        const QUrl target(websiteURL().toString() + path);
        // `shell` is captured by reference and must outlive the pane; `target` is copied because
        // it ends with the loop pass.
        connect(link, &QPushButton::clicked, this, [this, &shell, target] { shell.openLink(target, this); });
        links->addWidget(link);
    }
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);
}

QString AboutPane::versionText() {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the first value would
    // stay as it is.
    return QStringLiteral("Version %1 (build %2)")
        .arg(Diagnostics::bundleValue(core::BundleInfo::shortVersionKey),
             Diagnostics::bundleValue(core::BundleInfo::buildVersionKey));
}

QUrl AboutPane::websiteURL() {
    return QUrl(QStringLiteral("https://cadrel.app"));
}

} // namespace cadrel::app
