// Markup survives conversion: tags are left exactly as they are, in code and in
// the two translation catalogues, whose links must point where the Cyrillic ones do.
#include "catalogue.h"
#include "markuptranslit.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

namespace {
// Keeps the non-ASCII test rows readable as UTF-8 literals.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Collects, in order, each run from "<" to the next ">" that has no other angle bracket inside it.
// A lone "<" with no closing ">", as in "3 < 5", yields no tag.
QStringList tagsOf(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    QStringList tags;
    for (auto it = tag.globalMatch(text); it.hasNext();)
        tags << it.next().captured();
    return tags;
}

// Returns an empty hash when the catalogue cannot be read, so a missing or unreadable file fails
// the caller's isEmpty check instead of passing with nothing compared.
QHash<QString, QString> translations(const QString& path)
{
    TestSupport::Catalogue catalogue;
    return TestSupport::readCatalogue(path, catalogue) ? catalogue : TestSupport::Catalogue();
}
} // namespace

class TestMarkupTranslit : public QObject
{
    Q_OBJECT
private slots:
    // toLatin picks the direction. Text between tags is converted, while attribute values, even
    // ones holding Cyrillic letters, must come back unchanged.
    void convertsOnlyTextOutsideTags_data()
    {
        QTest::addColumn<bool>("toLatin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("link") << true << u("нашриёти, <a href=\"https://vadrix.uz\">сайт</a>")
                              << u("nashriyoti, <a href=\"https://vadrix.uz\">sayt</a>");
        QTest::addRow("quotes pair across tags") << true << u("\"<b>китоб</b>\"") << u("\u201C<b>kitob</b>\u201D");
        QTest::addRow("guillemets around a link")
            << true << u("«<a href='x'>Равсал</a>»") << u("\u201C<a href='x'>Ravsal</a>\u201D");
        QTest::addRow("line break between words") << true << u("ер<br>ер") << u("yer<br>yer");
        QTest::addRow("no tags at all") << true << u("Ўзбек «китоб»") << u("O'zbek \u201Ckitob\u201D");
        QTest::addRow("a lone angle bracket is text") << true << u("3 < 5 ва") << u("3 < 5 va");
        // The ш inside the class attribute stays, while the ш between the tags becomes "sh". The
        // private-use character in the text passes through as it is.
        QTest::addRow("text holding a private-use character")
            << true << u("\uE000 <i class=\"ш\">ш</i>") << u("\uE000 <i class=\"ш\">sh</i>");
        QTest::addRow("to Cyrillic") << false << u("<a href=\"https://vadrix.uz/kitob\">kitob</a> o'qing")
                                     << u("<a href=\"https://vadrix.uz/kitob\">китоб</a> ўқинг");
    }

    void convertsOnlyTextOutsideTags()
    {
        QFETCH(bool, toLatin);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString converted
            = toLatin ? transliterateOutsideTags(UzCyr2Lat(), text) : transliterateOutsideTags(UzLat2Cyr(), text);
        QCOMPARE(converted, expected);
        // The tag lists are also compared on their own, so a changed tag fails with its own check
        // even when the expected text is the part at fault.
        QCOMPARE(tagsOf(converted), tagsOf(text));
    }

    // The Latin catalogue was once made by converting the Cyrillic one whole, which
    // turned href="…" into curly quotes: every link in the Latin pages was dead.
    void catalogueTagsSurviveConversion()
    {
        // RAVSAL_SOURCE_DIR comes from the build, so the test reads the catalogues in the source
        // tree.
        const QHash<QString, QString> cyrillic
            = translations(QStringLiteral(RAVSAL_SOURCE_DIR "/resources/language/language_kir.ts"));
        const QHash<QString, QString> latin
            = translations(QStringLiteral(RAVSAL_SOURCE_DIR "/resources/language/language_lat.ts"));
        QVERIFY(!cyrillic.isEmpty());
        // Both catalogues must translate exactly the same set of source strings. Otherwise the
        // per-key comparison below could silently compare against empty values.
        QCOMPARE(
            QSet<QString>(latin.keyBegin(), latin.keyEnd()), QSet<QString>(cyrillic.keyBegin(), cyrillic.keyEnd()));
        int withTags = 0;
        for (auto it = cyrillic.cbegin(); it != cyrillic.cend(); ++it) {
            const QStringList tags = tagsOf(it.value());
            withTags += !tags.isEmpty();
            // The key is printed on failure, to name the entry whose tags differ.
            QVERIFY2(tagsOf(latin.value(it.key())) == tags, qPrintable(it.key()));
            // The tool that converts catalogue texts keeps them too.
            QCOMPARE(tagsOf(transliterateOutsideTags(UzCyr2Lat(), it.value())), tags);
        }
        // Requires at least three tagged entries, so the tag comparisons above cannot pass while
        // checking nothing.
        QVERIFY(withTags >= 3);
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(TestMarkupTranslit)
#include "tst_markuptranslit.moc"
