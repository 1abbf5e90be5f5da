#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

void registerApplicationFonts()
{
    const QStringList fonts {
        QStringLiteral(":/fonts/resources/fonts/me_quran-2.1.ttf"),
        QStringLiteral(":/fonts/resources/fonts/trado.ttf"),
        QStringLiteral(":/fonts/resources/fonts/materialdesignicons-webfont.ttf"),
        QStringLiteral(":/fonts/resources/fonts/MTCORSVA.TTF"),
        QStringLiteral(":/fonts/resources/fonts/mosterrat/Montserrat-Regular.ttf"),
        QStringLiteral(":/fonts/resources/fonts/mosterrat/Montserrat-SemiBold.ttf"),
        QStringLiteral(":/fonts/resources/fonts/AGA_ARABESQUE.TTF"),
    };
    for (const QString& font : fonts)
        QFontDatabase::addApplicationFont(font);
}
