// Reading a translation catalogue (.ts) in tests: every message's translation,
// keyed by its context and source text.
#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <QXmlStreamReader>

namespace TestSupport {

using Catalogue = QHash<QString, QString>; // "context\nsource" -> translation

inline QString catalogueKey(const QString& context, const QString& source)
{
    return context + QLatin1Char('\n') + source;
}

// False when the file cannot be read or is not well-formed XML.
inline bool readCatalogue(const QString& path, Catalogue& catalogue)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))
            catalogue.insert(catalogueKey(context, source), xml.readElementText());
    }
    if (xml.hasError())
        qWarning("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return !xml.hasError();
}

} // namespace TestSupport
