// Whole-program test helper: grabs one X window (or the root window) of the running display,
// saves it as PNG and reports where given colours lie inside a rectangle of it.
//
//   e2e_window_shot <window-id|root> <out.png> [<x> <y> <w> <h> <colour>...]
//
// A colour is "RRGGBB" (exact match), "bars" (any colour a chart bar can have: (r, 255 - r, 50)
// or pure blue) or "dark" (every channel below 96, as text and grid lines are). For each colour
// one line "<colour> count=<n> cols=<first>-<last>" is printed, columns relative to the window
// ("cols=none" when absent), after a first line "size <w>x<h>". Runs on the xcb platform.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

#include <cstdio>

namespace {

bool MatchesColour(const QString& colour, QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (colour == QLatin1String("bars"))
        return (b == 50 && r + g == 255) || (r == 0 && g == 0 && b == 255);
    if (colour == QLatin1String("dark"))
        return r < 96 && g < 96 && b < 96;
    bool ok = false;
    const uint wanted = colour.toUInt(&ok, 16);
    return ok && (pixel & 0xFFFFFFu) == wanted;
}

void ReportColour(const QImage& image, const QRect& area, const QString& colour) {
    long count = 0;
    int firstColumn = -1, lastColumn = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (!MatchesColour(colour, image.pixel(x, y)))
                continue;
            ++count;
            if (firstColumn < 0)
                firstColumn = x;
            lastColumn = x;
        }
    }
    QTextStream out(stdout);
    out << colour << " count=" << count << " cols=";
    if (count == 0)
        out << "none\n";
    else
        out << firstColumn << '-' << lastColumn << '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || (args.size() > 3 && args.size() < 8)) {
        std::fputs("usage: e2e_window_shot <window-id|root> <out.png> [x y w h colour...]\n",
                   stderr);
        return 2;
    }
    bool ok = true;
    const WId window = args[1] == QLatin1String("root") ? 0 : args[1].toULongLong(&ok, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || screen == nullptr) {
        std::fputs("e2e_window_shot: bad window id or no screen\n", stderr);
        return 2;
    }
    const QImage image = screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !image.save(args[2], "PNG")) {
        std::fputs("e2e_window_shot: grabbing or saving failed\n", stderr);
        return 1;
    }
    QTextStream(stdout) << "size " << image.width() << 'x' << image.height() << '\n';
    if (args.size() == 3)
        return 0;
    const QRect area =
        QRect(args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt()) & image.rect();
    for (int i = 7; i < args.size(); ++i)
        ReportColour(image, area, args[i]);
    return 0;
}
