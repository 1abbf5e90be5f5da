// The reader's own choices (context property "preferences"): text size,
// interface language and alphabet, day or night palette, and what the search
// box searches. Each is one stored setting; none depends on an open book.
#pragma once

#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QObject>
#include <QString>
#include <QTranslator>

class DbManager;
class QQmlEngine;

class Preferences : public QObject
{
    Q_OBJECT
public:
    // The settings live in the application database that db opens (and may replace at start).
    explicit Preferences(DbManager& db, QObject* parent = nullptr);
    ~Preferences() override;

    // The engine whose bindings are renewed when the language changes.
    void setEngine(QQmlEngine* engine) { m_engine = engine; }

    // ---- Text size and palette
    Q_INVOKABLE int getDefaultTextSize();
    Q_INVOKABLE bool updateDefaultTextSize(int textSize);
    // The night palette: the stored choice, else the desktop's scheme
    // (QGuiApplication::palette()); the choice is kept in the "colour_theme" setting.
    Q_INVOKABLE bool isNightTheme();
    Q_INVOKABLE bool updateNightTheme(bool night);

    // ---- What the search box searches, remembered: 1 the open book, 2 every downloaded book.
    Q_INVOKABLE int getSearchScope();
    Q_INVOKABLE bool updateSearchScope(int scope);

    // ---- Interface language (UiLanguage: 1 Cyrillic, 2 Latin)
    Q_INVOKABLE int getDefaultLang();
    Q_INVOKABLE bool updateDefaultLang(uint lang);
    // The stored language, Cyrillic when none is stored.
    Q_INVOKABLE void initLanguage();
    Q_INVOKABLE void changeLanguage(int lang = 1);
    // A text without its markup, in the language's alphabet.
    Q_INVOKABLE QString translit(const QString& value) const;

signals:
    // The alphabet changed and the catalogue is not yet loaded: texts already
    // shown (the list models) are converted now, before the bindings are renewed.
    void alphabetChanged();
    // The language change is complete: catalogue, bindings and stored choice.
    void languageChanged();

private:
    DbManager& m_db;
    QQmlEngine* m_engine = nullptr;
    QTranslator m_translator;
    UzCyr2Lat m_cyr2lat;
    UzLat2Cyr m_lat2cyr;
};
