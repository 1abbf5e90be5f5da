// The reader's day or night palette: a stored choice wins; without one the
// desktop's own colour scheme decides. Pure logic, no storage.
#pragma once

#include <QColor>
#include <QString>

namespace ColourScheme {

// Values of the "colour_theme" setting.
inline QString storedValue(bool night)
{
    return night ? QStringLiteral("night") : QStringLiteral("day");
}

// A desktop whose windows are darker than mid-grey has a dark scheme.
inline bool isDarkDesktop(const QColor& windowColour)
{
    return windowColour.isValid() && windowColour.lightnessF() < 0.5;
}

// Nothing stored, or a value this version does not know, follows the desktop.
inline bool nightWanted(const QString& stored, bool desktopDark)
{
    if (stored == storedValue(true))
        return true;
    if (stored == storedValue(false))
        return false;
    return desktopDark;
}

} // namespace ColourScheme
