// SPDX-License-Identifier: MIT
// Purpose: grabs an X window into a PNG and prints its size and the colours of the pixels and rectangles asked for.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Every colour inside the rectangle, the most frequent first, joined by commas.
QString rectangleColours(const QImage& image, const QRect& area)
{
    // Colours are keyed with the alpha bits masked off by RGB_MASK, so pixels that differ only in
    // alpha are counted as one colour.
    QMap<QRgb, int> counts;
    // Clipping to the image keeps pixel() inside its bounds; a rectangle wholly outside the image
    // counts nothing and yields an empty line.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) & RGB_MASK];
    // Counts are stored negated so the ascending sort puts the most frequent colour first, e.g.
    // red 3 and blue 5 become (-5, blue), (-3, red); equal counts fall back to the smaller RGB
    // value.
    std::vector<std::pair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(-it.value(), it.key());
    std::sort(byCount.begin(), byCount.end());
    QStringList names;
    for (const auto& [count, colour] : byCount)
        names << QColor(colour).name();
    return names.join(QLatin1Char(','));
}

} // namespace

// grab_window <window id hex> <out.png> [x,y | x,y,width,height ...]
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("uso: grab_window ID_HEX SALIDA.png [x,y ...]\n", stderr);
        return 2;
    }
    bool ok = false;
    const WId id = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 16);
    if (!ok) {
        std::fprintf(stderr, "grab_window: '%s' no es un id de ventana\n", argv[1]);
        return 2;
    }
    // The grab goes through the primary screen; a grab that fails gives a null image.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(id).toImage();
    // A failed grab or save exits with 1, while bad arguments exit with 2.
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "grab_window: no se pudo capturar la ventana %s\n", argv[1]);
        return 1;
    }
    // The first output line is always WIDTHxHEIGHT, followed by one line per further argument, in
    // argument order.
    std::printf("%dx%d\n", image.width(), image.height());
    for (int i = 3; i < argc; ++i) {
        const QStringList xy = QString::fromLocal8Bit(argv[i]).split(QLatin1Char(','));
        // Four comma-separated parts mean a rectangle and two mean one pixel. Any other count
        // stops with 2, after the lines for earlier arguments have already been printed. Parts
        // that are not numbers read as 0 through toInt.
        if (xy.size() == 4)
            std::printf("%s\n", qPrintable(rectangleColours(
                                     image, QRect(xy[0].toInt(), xy[1].toInt(), xy[2].toInt(), xy[3].toInt()))));
        else if (xy.size() == 2)
            std::printf("%s\n", qPrintable(image.pixelColor(xy[0].toInt(), xy[1].toInt()).name()));
        else
            return 2;
    }
    return 0;
}
