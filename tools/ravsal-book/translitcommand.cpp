/*
 * Converts standard input between Uzbek Cyrillic and Latin script. run accepts exactly one
 * direction flag, reads the whole input, decodes it as UTF-8 and writes the converted text,
 * leaving markup tags unchanged. It returns its exit codes directly: 2 for wrong arguments, 1 when
 * input cannot be read or decoded or output cannot be written, 0 otherwise.
 */
#include "translitcommand.h"

#include "console.h"
#include "markuptranslit.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QCoreApplication>

namespace translitcommand {

namespace {

    QString tr(const char* text)
    {
        return QCoreApplication::translate("translit", text);
    }

} // namespace

QString summary()
{
    return tr("convert standard input between Uzbek Cyrillic and Latin");
}

QString usage()
{
    return tr("Usage: ravsal-book translit --to-latin|--to-cyrillic\n"
              "Reads UTF-8 text from standard input and writes it converted to standard output.\n"
              "The whole input is converted as one text, as the reader converts a stored text.\n"
              "Markup tags such as <a href=\"...\"> and <br> are left exactly as they are.\n"
              "  --to-latin      Cyrillic to Latin\n"
              "  --to-cyrillic   Latin to Cyrillic\n");
}

int run(const QStringList& arguments)
{
    // --help counts only as the sole argument; combined with anything else it falls through to the
    // argument error below.
    if (arguments == QStringList { QStringLiteral("--help") }) {
        console::writeOutput(usage().toUtf8());
        return 0;
    }
    if (arguments.size() != 1
        || (arguments.first() != QLatin1String("--to-latin") && arguments.first() != QLatin1String("--to-cyrillic"))) {
        console::error(tr("translit needs exactly one of --to-latin and --to-cyrillic"));
        console::errorText(usage());
        return 2;
    }

    QByteArray input;
    // The whole input is read before converting, so a word split across read chunks is still
    // converted as one.
    if (!console::readInput(input)) {
        console::error(tr("cannot read standard input"));
        return 1;
    }
    QString text;
    // Decoding happens before anything is written, so bad input produces no partial output.
    if (!console::decodeUtf8(input, text)) {
        console::error(tr("standard input is not valid UTF-8; nothing was written"));
        return 1;
    }

    // Catalogue texts carry links: a converted attribute value would break them.
    const QString converted = arguments.first() == QLatin1String("--to-latin")
        ? transliterateOutsideTags(UzCyr2Lat(), text)
        : transliterateOutsideTags(UzLat2Cyr(), text);
    if (!console::writeOutput(converted.toUtf8())) {
        console::error(tr("cannot write standard output"));
        return 1;
    }
    return 0;
}

} // namespace translitcommand
