/*
 * Gathers symbol names from a fixed list and from the output types, then checks that each gives a
 * non-null icon.
 */
#include "core/models/OutputType.h"
#include "theme/SymbolImage.h"

#include <gtest/gtest.h>

#include <QIcon>

using namespace cadrel;

// Every symbol the panel and its messages draw resolves to an icon, on any desktop.
TEST(QuickPanelSymbols, EverySymbolHasAnIcon) {
    // These names are kept by hand: a symbol missing here goes unchecked unless an output type
    // uses it.
    QStringList symbols{"person.crop.circle.badge.questionmark",
                        "arrow.triangle.2.circlepath",
                        "tray",
                        "magnifyingglass",
                        "folder.fill",
                        "tag.fill",
                        "plus",
                        "sparkles",
                        "play.fill",
                        "gearshape",
                        "tray.full",
                        "star.fill",
                        "curlybraces",
                        "checkmark.circle.fill"};
    // Whatever allCases() returns is covered without touching the list above.
    for (core::OutputType type : core::OutputTypes::allCases())
        symbols << core::OutputTypes::sfSymbol(type);
    // EXPECT rather than ASSERT lets one run report every missing icon, with its mapped name and
    // the themes in force.
    for (const QString& symbol : symbols)
        EXPECT_FALSE(theme::SymbolImage::icon(symbol).isNull())
            << symbol.toStdString() << " -> " << theme::SymbolImage::iconName(symbol).toStdString()
            << " theme " << QIcon::themeName().toStdString() << " fallback "
            << QIcon::fallbackThemeName().toStdString();
}
