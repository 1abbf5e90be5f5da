/*
 * Builds deterministic, pseudo-random, marked-up Cyrillic text for the conversion tests.
 * uzbekWords splits one built-in space-separated string into a word list. baabText hands a list to
 * a Writer seeded from its argument, and every choice of word, punctuation, quote, particle and
 * tag is drawn from that Writer's one QRandomGenerator. The same list and seed therefore give the
 * same text. baabText keeps appending numbered hadith paragraphs, with a fresh title before every
 * 25th, until their UTF-8 size reaches the target.
 */
#include "sampletext.h"

#include <QRandomGenerator>

namespace sample {

// The list mixes small, title-case and all-capital forms, loanwords with ц, and words with ъ.
// SkipEmptyParts drops any empty entry that a doubled space would otherwise produce.
QStringList uzbekWords()
{
    return QString::fromUtf8(
        "Расулуллоҳ соллаллоҳу алайҳи васаллам деди айтди эшитдим ривоят қилади Абу Ҳурайра розияллоҳу анҳу "
        "Оиша анҳо Умар ибн Хаттоб Аллоҳ таоло бандаларига намоз рўза закот ҳаж ўқиди келди кетди ерга "
        "осмон ер юзида шундай чунки ёки яна эди эмас бир икки уч тўрт беш олти етти ўн юз минг киши кишилар "
        "одамлар аёл эркак бола болалар ота она ака ука сингил биродар мусулмон мўмин иймон ислом эҳсон "
        "Қуръон оят сура пайғамбар саҳобалар тобеин ҳадис ҳадислар китоб боб фасл масала ҳукм ҳалол ҳаром "
        "савоб гуноҳ тавба истиғфор дуо зикр таҳорат ғусл масжид уй эшик йўл шаҳар қишлоқ бозор савдо "
        "мол пул тилла кумуш нон сув сут хурмо гўшт қўй туя от ит мушук қуш дарахт боғ ёмғир қор қуёш ой "
        "юлдуз кун тун кеча эрта кечқурун пешин аср шом хуфтон бомдод жума ҳафта йил ой Рамазон Шаввол "
        "Мадина Макка Шом Ироқ Яман Миср қилди қилдилар бердилар олдилар бўлди бўлса бўлган бўлади бўлмайди "
        "дедилар сўради сўрадилар жавоб берди қайтди юрди ўтирди турди ётди ухлади уйғонди еди ичди кийди "
        "севди яхши ёмон катта кичик узоқ яқин янги эски тўғри нотўғри ҳақ ботил илм илмли олим уламо "
        "ёшлар қариялар етим мискин фақир бой меҳмон қўшни ҳамсоя ваъда аҳд омонат хиёнат ёлғон рост "
        "ҳаё сабр шукр раҳмат мағфират жаннат дўзах қиёмат охират дунё ҳаёт ўлим қабр руҳ тана юрак "
        "қўл оёқ кўз қулоқ тил оғиз юз бош соч ҳаммаси ҳеч нарса ҳамма барча баъзи кўп оз ҳам ва билан "
        "учун сўнг кейин олдин аввал ҳозир энди мана ана бу у шу ўша улар биз сиз мен сен ўзи ўзлари "
        "лицей цирк реклама акция станция принцип ЕР ЁЛ ЮРТ ЧОЙ ШАМОЛ ЦЕХ ЯНГИ СЕН Ер Ёл Юрт Чой Шамол "
        "маъно маъсум таъом шаън қатъий Исҳоқ Исмоил Иброҳим Мусо Исо Юсуф Яъқуб Ёқуб Эрон Ўзбекистон "
        "суръат мўъжиза мўътабар жамоат масъул")
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {

    // Every method draws from the same generator, so the order of calls decides the output:
    // adding, removing or reordering a draw changes every later word for a given seed.
    class Writer
    {
    public:
        Writer(const QStringList& words, quint32 seed)
            : m_words(words)
            , m_random(seed)
        {
        }

        // Picks a uniform index in [0, size) of the word list.
        QString word() { return m_words.at(int(m_random.bounded(quint32(m_words.size())))); }
        // The draw is uniform in 0..99, so chance(8) is true for 8 values out of 100, about 8% of
        // calls.
        bool chance(int percent) { return int(m_random.bounded(100u)) < percent; }

        QString sentence()
        {
            // Gives between 4 and 17 words, since bounded(14) returns 0..13.
            const int length = 4 + int(m_random.bounded(14u));
            QString s;
            for (int i = 0; i < length; ++i) {
                QString w = word();
                // Only the first character is upper-cased. left(1) and mid(1) also cope with a
                // one-letter word.
                if (i == 0)
                    w = w.left(1).toUpper() + w.mid(1);
                if (i > 0)
                    s += chance(8) ? QStringLiteral(", ") : QStringLiteral(" ");
                // About 3 words in 100 get a hyphenated particle, split evenly between -ю and -да.
                if (chance(3))
                    w += chance(50) ? QStringLiteral("-ю") : QStringLiteral("-да");
                s += w;
            }
            // In about 15% of sentences a colon and a two-word guillemet quote are added. The
            // first letter of one drawn word is joined to the rest of another.
            if (chance(15))
                s += QStringLiteral(": \u00AB") + word().left(1).toUpper() + word().mid(1) + QLatin1Char(' ') + word()
                    + QStringLiteral("\u00BB");
            if (chance(6))
                s += QStringLiteral(" \"") + word() + QLatin1Char(' ') + word() + QLatin1Char('"');
            s += chance(10) ? QStringLiteral("?") : QStringLiteral(".");
            return s;
        }

        QString hadith(int number)
        {
            // Paragraph 7, for example, opens with "<p><b>7.</b> ".
            QString h = QStringLiteral("<p><b>") + QString::number(number) + QStringLiteral(".</b> ");
            // Each hadith has between 2 and 7 sentences.
            const int sentences = 2 + int(m_random.bounded(6u));
            for (int i = 0; i < sentences; ++i)
                h += (i ? QStringLiteral(" ") : QString()) + sentence();
            h += QStringLiteral("</p>\n");
            // About 30% of hadiths are followed by a right-to-left Arabic paragraph.
            if (chance(30))
                h += QStringLiteral("<p class=\"arabic\"><span dir=\"rtl\">\u0642\u0627\u0644 \u0631\u0633\u0648\u0644 "
                                    "\u0627\u0644\u0644\u0647</span></p>\n");
            // About 10% of hadiths get an italic paragraph ending in a <br/> tag.
            if (chance(10))
                h += QStringLiteral("<p><i>") + sentence() + QStringLiteral("</i><br/></p>\n");
            return h;
        }

        QString title()
        {
            // Titles are two fully upper-cased words, which exercises the capital-letter rules.
            return QStringLiteral("<h3>") + word().toUpper() + QLatin1Char(' ') + word().toUpper()
                + QStringLiteral("</h3>\n");
        }

    private:
        // This is held by reference, so the caller's list must outlive the Writer. baabText keeps
        // this rule because its parameter outlives the local Writer.
        const QStringList& m_words;
        QRandomGenerator m_random;
    };

} // namespace

// Only the pieces are counted, not the first title, and the loop stops once the count reaches the
// target. The result therefore overshoots by up to one piece. A target of 0 or less returns only
// the opening title.
QString baabText(const QStringList& words, int targetUtf8Bytes, quint32 seed)
{
    Writer w(words, seed);
    QString text = w.title();
    int bytes = 0;
    int number = 1;
    while (bytes < targetUtf8Bytes) {
        // A new title is added before paragraphs 25, 50, 75 and so on.
        QString piece = number % 25 == 0 ? w.title() : QString();
        piece += w.hadith(number++);
        bytes += piece.toUtf8().size();
        text += piece;
    }
    return text;
}

} // namespace sample
