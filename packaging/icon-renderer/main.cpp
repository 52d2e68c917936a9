// Renders the application's SVG icon into the PNG sizes of the hicolor icon theme:
//   cadrel-render-icon <icon.svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/cadrel.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Exits with 2 for wrong arguments and with 1 when a file cannot be read or written. Sizes are
// handled one by one, so icons written before a failing size stay on disk.
int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // Four at least: the program's name, the SVG, the folder and one size.
    if (arguments.size() < 4) {
        std::fputs("usage: cadrel-render-icon <icon.svg> <output folder> <size>...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cadrel-render-icon: cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QDir output(arguments.at(2));
    for (const QString& argument : arguments.mid(3)) {
        bool ok = false;
        const int size = argument.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "cadrel-render-icon: bad size %s\n", qPrintable(argument));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, which would show wherever the icon draws
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Drawing has to be finished before the image is saved.
        painter.end();
        // Both %1 take the same number, so 48 gives "48x48".
        const QString folder = QStringLiteral("%1x%1").arg(size);
        if (!output.mkpath(folder) || !image.save(output.filePath(folder + QStringLiteral("/cadrel.png")))) {
            std::fprintf(stderr, "cadrel-render-icon: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    return 0;
}
