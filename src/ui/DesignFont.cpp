#include "DesignFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont DesignFont() {
    // Chosen by name from the installed families: fontconfig would answer any name with its own
    // best match (often the wider DejaVu Sans).
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    for (const char* name : {"Microsoft Sans Serif", "MS Sans Serif", "Liberation Sans", "Arial"})
        if (installed.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            families.append(QString::fromLatin1(name));
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    if (families.isEmpty() || !families.first().endsWith(QLatin1String("Sans Serif")))
        font.setStretch(kStandInStretchPercent);
    return font;
}
