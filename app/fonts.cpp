#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

struct ApplicationFont
{
    const char* resource;
    // The family that book texts and pages ask for by name, when the shipped
    // free font carries another family name; empty when the names agree.
    const char* namedFamily;
};

// Fixed order of registration. The Arabic, ornament and title fonts are free
// stand-ins, so the names the stored rich text uses are mapped onto them.
const ApplicationFont applicationFonts[] = {
    { ":/fonts/resources/fonts/me_quran-2.1.ttf", "me_quran2" },
    { ":/fonts/resources/fonts/trado.ttf", "Traditional Arabic" },
    { ":/fonts/resources/fonts/materialdesignicons-webfont.ttf", "" },
    { ":/fonts/resources/fonts/MTCORSVA.TTF", "Monotype Corsiva" },
    { ":/fonts/resources/fonts/mosterrat/Montserrat-Regular.ttf", "" },
    { ":/fonts/resources/fonts/mosterrat/Montserrat-SemiBold.ttf", "" },
    { ":/fonts/resources/fonts/AGA_ARABESQUE.TTF", "AGA Arabesque" },
};

} // namespace

void registerApplicationFonts()
{
    for (const ApplicationFont& font : applicationFonts) {
        const int id = QFontDatabase::addApplicationFont(QLatin1String(font.resource));
        const QString named = QLatin1String(font.namedFamily);
        if (id < 0 || named.isEmpty())
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty() && !families.contains(named))
            QFont::insertSubstitution(named, families.first());
    }
}
