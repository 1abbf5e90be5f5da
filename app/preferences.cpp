/*
 * Reads and writes the reader's settings through DbManager and switches the interface language.
 * initLanguage takes the stored language, or Cyrillic when 0 is stored. changeLanguage then works
 * in a fixed order: it sets the shared UiLanguage state, emits alphabetChanged, swaps the
 * translation catalogue, retranslates the engine given by setEngine (if any), stores the choice
 * and emits languageChanged.
 */
#include "preferences.h"
#include "applogging.h"
#include "colourscheme.h"
#include "dbmanager.h"
#include "logmacros.h"
#include "searchscope.h"
#include "textformat.h"
#include "uilanguage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

Preferences::Preferences(DbManager& db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
}

Preferences::~Preferences()
{
    // The catalogue goes with this object: a later one of this process (the
    // window tests start several readers) installs its own at initLanguage().
    QCoreApplication::removeTranslator(&m_translator);
    // Resetting to 0 means a later Preferences does not skip its first changeLanguage as a call
    // for the language already in use.
    UiLanguage::setCurrent(0);
}

int Preferences::getDefaultTextSize()
{
    return m_db.getDefaultTextSize();
}

bool Preferences::updateDefaultTextSize(int textSize)
{
    return m_db.updateDefaultTextSize(textSize);
}

// A key of its own beside the other settings; signing out keeps it, as it keeps the text size.
bool Preferences::isNightTheme()
{
    const bool desktopDark = ColourScheme::isDarkDesktop(QGuiApplication::palette().color(QPalette::Window));
    return ColourScheme::nightWanted(m_db.getColourTheme(), desktopDark);
}

bool Preferences::updateNightTheme(bool night)
{
    return m_db.updateColourTheme(ColourScheme::storedValue(night));
}

int Preferences::getSearchScope()
{
    return SearchScope::read(m_db);
}

bool Preferences::updateSearchScope(int scope)
{
    return SearchScope::write(m_db, scope);
}

int Preferences::getDefaultLang()
{
    return int(m_db.getDefaultLang());
}

bool Preferences::updateDefaultLang(uint lang)
{
    return m_db.updateDefaultLang(lang);
}

void Preferences::initLanguage()
{
    const int stored = getDefaultLang();
    changeLanguage(stored == 0 ? UiLanguage::Kiril : stored);
}

void Preferences::changeLanguage(int lang)
{
    // Asking for the current language again does nothing: no signals, no catalogue reload and no
    // stored write.
    if (lang == UiLanguage::current())
        return;
    QString suffix;
    if (lang == UiLanguage::Kiril)
        suffix = QStringLiteral("kir");
    else if (lang == UiLanguage::Latin)
        suffix = QStringLiteral("lat");
    else {
        // An unknown value, such as 3, is logged and ignored; language, catalogue and stored
        // setting stay as they were.
        lWarning(managerLog) << "Til tanlashda xatolik: " << lang;
        return;
    }
    UiLanguage::setCurrent(lang);
    emit alphabetChanged();
    // The old catalogue is removed even when the new one fails to load, and the interface then
    // shows the untranslated source strings.
    QCoreApplication::removeTranslator(&m_translator);
    if (m_translator.load(QStringLiteral(":/language/language_%1.qm").arg(suffix)))
        QCoreApplication::installTranslator(&m_translator);
    if (m_engine)
        m_engine->retranslate();
    // The choice is stored only after the switch has gone through.
    updateDefaultLang(uint(lang));
    emit languageChanged();
}

QString Preferences::translit(const QString& value) const
{
    // Tags are stripped first so that markup is never transliterated; the direction follows the
    // current alphabet, Cyrillic to Latin or back.
    const QString text = removeTags(value);
    return UiLanguage::isLatin() ? m_cyr2lat.transliterate(text) : m_lat2cyr.transliterate(text);
}
