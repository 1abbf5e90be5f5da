// Bookmarks and notes as Markdown: sections per hadith, the note quoted line by
// line, and whatever the texts hold shown as written, never as markup.
#include "notesexport.h"

#include <QtTest>

// Checks the layout notesMarkdown builds and the escaping markdownText applies to text.
class TestNotesExport : public QObject
{
    Q_OBJECT
private slots:
    void sectionsQuoteTheNote()
    {
        // The entry flagged true gets the words' first string as a line of its own, and its note
        // has an empty line in the middle.
        NoteEntry marked { QStringLiteral("1-китоб, 2-боб, 3-ҳадис"), QStringLiteral("Илм китоби"),
            QStringLiteral("Илм талаб қилиш фарз."), QStringLiteral("Биринчи қатор\n\nучинчи қатор"), true, QString() };
        NoteEntry noted { QStringLiteral("1-китоб, 2-боб, 4-ҳадис"), QString(), QStringLiteral("Матн."),
            QStringLiteral("изоҳ"), false, QString() };
        const NotesExportWords words { QStringLiteral("Хатчўп"), QStringLiteral("Изоҳ"), QStringLiteral("Йўқ.") };
        // The double space in the title becomes one in the heading, and the empty note line
        // becomes a bare ">" so the quote stays one block.
        QCOMPARE(notesMarkdown(QStringLiteral("Намуна  китоб"), { marked, noted }, words),
            QStringLiteral("# Намуна китоб\n\n"
                           "## 1-китоб, 2-боб, 3-ҳадис\n\n*Илм китоби*\n\nХатчўп\n\nИлм талаб қилиш фарз.\n\n"
                           "**Изоҳ:**\n\n> Биринчи қатор\n>\n> учинчи қатор\n\n"
                           "## 1-китоб, 2-боб, 4-ҳадис\n\nМатн.\n\n**Изоҳ:**\n\n> изоҳ\n\n"));
        // With no entries, the title is followed by the words' third string and a single trailing
        // newline.
        QCOMPARE(notesMarkdown(QStringLiteral("Бўш"), {}, words), QStringLiteral("# Бўш\n\nЙўқ.\n"));
        // The Arabic text comes first, then the translation.
        NoteEntry withArabic = noted;
        withArabic.arabic = QStringLiteral("إنما الأعمال بالنيات");
        // The arabic field, when set, goes between the section heading and the text.
        QCOMPARE(notesMarkdown(QStringLiteral("К"), { withArabic }, words),
            QStringLiteral(
                "# К\n\n## 1-китоб, 2-боб, 4-ҳадис\n\nإنما الأعمال بالنيات\n\nМатн.\n\n**Изоҳ:**\n\n> изоҳ\n\n"));
    }

    void textsStayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addRow("html") << QStringLiteral("<script>x</script>") << QStringLiteral("\\<script\\>x\\</script\\>");
        QTest::addRow("emphasis and links")
            << QStringLiteral("*a* _b_ [c](d)") << QStringLiteral("\\*a\\* \\_b\\_ \\[c\\](d)");
        // The # and - are escaped only at a line's start; the # in the middle of "c # d" is left
        // alone.
        QTest::addRow("heading at a line's start")
            << QStringLiteral("# a\n- b\nc # d") << QStringLiteral("\\# a\n\\- b\nc # d");
        QTest::addRow("backslash and code") << QStringLiteral("a\\b `c`") << QStringLiteral("a\\\\b \\`c\\`");
        // A number followed by "." or ")" is escaped only at a line's start, even after
        // indentation, so it is not read as a list item; "12 ой. 3." stays as written.
        QTest::addRow("a hadith's number at a line's start") << QStringLiteral(
            "155. Абу Ҳурайра\n  2) икки\n12 ой. 3.") << QStringLiteral("155\\. Абу Ҳурайра\n  2\\) икки\n12 ой. 3.");
        QTest::addRow("plain words") << QStringLiteral("Сабр — ярим иймон.") << QStringLiteral("Сабр — ярим иймон.");
    }
    void textsStayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(markdownText(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestNotesExport)
#include "tst_notesexport.moc"
