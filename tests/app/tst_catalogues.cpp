// Every qsTr text of the QML pages is a key of both translation catalogues,
// under the page's own context, with a translation; the Latin catalogue holds
// no Cyrillic letters.
#include "catalogue.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using TestSupport::Catalogue;
using TestSupport::readCatalogue;

QString keyOf(const QString& context, const QString& source)
{
    return TestSupport::catalogueKey(context, source);
}

// Turns QML string escapes back into the text the catalogue holds, e.g. Say \"hi\" becomes Say
// "hi".
QString unescape(QString text)
{
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    text.replace(QStringLiteral("\\'"), QStringLiteral("'"));
    text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return text;
}

// (context, source) of every qsTr call with a literal text in the QML pages.
QList<QPair<QString, QString>> qmlKeys()
{
    QList<QPair<QString, QString>> keys;
    // Matches only a call whose sole argument is one literal: qsTr("Open") matches, but qsTr("a" +
    // b) and a call with a second argument do not.
    const QRegularExpression call(QStringLiteral("qsTr\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)"));
    QDirIterator it(
        QStringLiteral(QML_SOURCE_DIR), { QStringLiteral("*.qml") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "Main.qml" gives "Main", the context qsTr uses for that page.
        const QString context = QFileInfo(file.fileName()).completeBaseName();
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = call.globalMatch(text);
        while (matches.hasNext())
            keys.append({ context, unescape(matches.next().captured(1)) });
    }
    return keys;
}

} // namespace

class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void everyPageTextIsInBothCatalogues_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("Cyrillic") << QStringLiteral(LANGUAGE_DIR "/language_kir.ts");
        QTest::newRow("Latin") << QStringLiteral(LANGUAGE_DIR "/language_lat.ts");
    }
    void everyPageTextIsInBothCatalogues()
    {
        QFETCH(QString, catalogue);
        Catalogue entries;
        QVERIFY2(readCatalogue(catalogue, entries), qPrintable(catalogue));
        const auto keys = qmlKeys();
        // Without this, a wrong source folder would yield no keys and the check below would pass
        // on nothing.
        QVERIFY(keys.size() > 100);
        QStringList missing;
        for (const auto& key : keys) {
            const auto found = entries.constFind(keyOf(key.first, key.second));
            // A key present with an empty translation counts as missing too.
            if (found == entries.constEnd() || found->isEmpty())
                missing << key.first + QStringLiteral(": ") + key.second;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void latinCatalogueHasNoCyrillicLetters()
    {
        Catalogue entries;
        QVERIFY(readCatalogue(QStringLiteral(LANGUAGE_DIR "/language_lat.ts"), entries));
        // U+0400 to U+04FF is the Cyrillic block.
        const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        QStringList wrong;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (cyrillic.match(it.value()).hasMatch())
                wrong << QString(it.key()).replace(QLatin1Char('\n'), QStringLiteral(": ")) + QStringLiteral(" -> ")
                        + it.value();
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The Latin o' and g' of the pages are written as converted text writes
    // them (the ASCII apostrophe), so a label and the book's text beside it agree.
    void latinCatalogueMarksOAndGAsConvertedTextDoes()
    {
        Catalogue entries;
        QVERIFY(readCatalogue(QStringLiteral(LANGUAGE_DIR "/language_lat.ts"), entries));
        // Any o or g followed by a curly quote, U+02BB or a backtick, e.g. o‘zbek, is reported.
        const QRegularExpression otherMarks(QStringLiteral("[oOgG][\\x{2018}\\x{2019}\\x{02BB}`]"));
        QStringList wrong;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (otherMarks.match(it.value()).hasMatch())
                wrong << it.value();
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
