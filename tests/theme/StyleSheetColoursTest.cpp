#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// Qt takes a colour it does not know in a style sheet (such as "css(0,0,0,0.04)") without any
// warning and draws nothing for it, so the views' style sheets are read for colour values written
// by hand in a form Qt lacks; colours go through theme::ColorMath::css ("rgba(...)").
TEST(StyleSheetColours, NoSheetWritesAColourFunctionQtLacks) {
    const QRegularExpression unknown(QStringLiteral(R"(:\s*css\(\s*\d)"));
    QStringList found;
    for (const char* folder : {"app", "theme", "share-extension"}) {
        QDirIterator files(QStringLiteral(CADREL_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (unknown.match(lines.at(i)).hasMatch())
                    found << QStringLiteral("%1:%2").arg(file.fileName()).arg(i + 1);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
