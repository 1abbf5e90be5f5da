// Book content speed on the full-size demo book (its Arabic vowelled): the index
// build through DbBookManager (both tables, prefix index) against the single
// fts_hadith of earlier builds straight through the sqlite3 C API, searches
// against the same two statements run directly, opening
// a book with its first baab, and the bookmark list for 200 bookmarks.
// Usage: book-bench [--words FILE] [--seed N] [--runs N] [--builds N]
#include "booksource.h"
#include "bookwriter.h"
#include "dbbookmanager.h"
#include "dbmanager.h"
#include "demobook.h"
#include "directsqlite.h"
#include "hadithsearch.h"
#include "paths.h"
#include "sqlmap.h"
#include "timing.h"
#include "vowelledarabic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The same fixed hex key writes the master book and opens every copy of it, through DbBookManager
// and DirectBook alike.
const QByteArray key = QByteArray("5EED").repeated(16);

QString ratio(double product, double floor)
{
    // Gives the product time divided by the direct time, for example "1.35x", or "-" when the
    // direct time is not positive.
    return floor > 0 ? QString::number(product / floor, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
}

// Words of the Uzbek texts as the default FTS5 tokenizer sees them, roughly:
// lower case, split at anything that is not a letter or digit.
QHash<QString, int> documentFrequencies(const BookSource& book)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression separators(
        QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, int> frequencies;
    for (const auto& kitaab : book.kitaabs) {
        for (const auto& baab : kitaab.baabs) {
            for (const auto& hadith : baab.hadiths) {
                const QStringList words
                    = QString(hadith.uzContent).remove(tags).toLower().split(separators, Qt::SkipEmptyParts);
                // The QSet makes each word count once per hadith, so a frequency is the number of
                // hadiths that contain the word.
                for (const QString& word : QSet<QString>(words.begin(), words.end()))
                    ++frequencies[word];
            }
        }
    }
    return frequencies;
}

struct SearchCase
{
    QString label;
    QString words;
};

// A frequent two-letter prefix, a rare word and two frequent words of this book.
QList<SearchCase> searchCases(const BookSource& book)
{
    const QHash<QString, int> words = documentFrequencies(book);
    QHash<QString, int> prefixes;
    QList<QPair<int, QString>> byFrequency;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        // A two-letter prefix is weighted by the hadith counts of all the words it begins, so its
        // figure can exceed the number of hadiths.
        if (it.key().size() >= 2 && it.key().at(0).isLetter())
            prefixes[it.key().left(2)] += it.value();
        // Only words of four or more characters that start with a letter can become the
        // frequent-word cases.
        if (it.key().size() >= 4 && it.key().at(0).isLetter())
            byFrequency.append({ it.value(), it.key() });
    }
    // Sorts by descending frequency with ties broken by text, so the chosen words do not depend on
    // hash order.
    std::sort(byFrequency.begin(), byFrequency.end(),
        [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    QString prefix;
    int best = 0;
    for (auto it = prefixes.cbegin(); it != prefixes.cend(); ++it) {
        // Same rule as the sort: the highest weight wins, and a tie goes to the prefix that sorts
        // first.
        if (it.value() > best || (it.value() == best && it.key() < prefix)) {
            best = it.value();
            prefix = it.key();
        }
    }
    QString rare;
    // Walks from the least frequent end and takes the first word found in exactly two hadiths with
    // at least seven characters. If no word qualifies, rare stays empty.
    for (auto it = byFrequency.crbegin(); it != byFrequency.crend() && rare.isEmpty(); ++it) {
        if (it->first == 2 && it->second.size() >= 7)
            rare = it->second;
    }
    // The heaviest inputs a reader can type. Repeated words count once, a
    // search keeps at most DbBookManager::maxSearchWords words, and of the
    // words shorter than DbBookManager::minPrefixLength only the first is a
    // prefix: so the worst accepted input is the most frequent letter followed
    // by the most frequent shortest full prefixes.
    QHash<QString, int> letters, shortest;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        // split with SkipEmptyParts leaves no empty key, so at(0) always has a character to test.
        if (!it.key().at(0).isLetter())
            continue;
        letters[it.key().left(1)] += it.value();
        if (it.key().size() >= DbBookManager::minPrefixLength)
            shortest[it.key().left(DbBookManager::minPrefixLength)] += it.value();
    }
    // Returns the keys by descending count, ties by text, cut to DbBookManager::maxSearchWords
    // entries.
    const auto mostFrequent = [](const QHash<QString, int>& counts) {
        QList<QPair<int, QString>> sorted;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            sorted.append({ it.value(), it.key() });
        std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        QStringList top;
        for (int i = 0; i < sorted.size() && i < DbBookManager::maxSearchWords; ++i)
            top << sorted.at(i).second;
        return top;
    };
    const QStringList frequentLetters = mostFrequent(letters);
    const QStringList frequentPrefixes = mostFrequent(shortest);
    // The most frequent letter 200 times with spaces between; by the rule above it counts as a
    // single word.
    const QString repeated = QString(frequentLetters.value(0) + QLatin1Char(' ')).repeated(200).trimmed();

    // One letter followed by maxSearchWords - 1 prefixes, which makes maxSearchWords distinct
    // words when there are enough prefixes.
    const QString worst
        = (QStringList { frequentLetters.value(0) } + frequentPrefixes.mid(0, DbBookManager::maxSearchWords - 1))
              .join(QLatin1Char(' '));
    // The order is used later: main takes the Uzbek word for the mixed case from entry 2, the
    // first of the two frequent words.
    return { { QStringLiteral("frequent two-letter prefix"), prefix }, { QStringLiteral("rare word"), rare },
        { QStringLiteral("two words"), byFrequency.value(0).second + QLatin1Char(' ') + byFrequency.value(1).second },
        { QStringLiteral("frequent three-letter prefix"), frequentPrefixes.value(0) },
        { QStringLiteral("one letter typed 200 times"), repeated },
        { QStringLiteral("%1 distinct one-letter words (the first a prefix)").arg(frequentLetters.size()),
            frequentLetters.join(QLatin1Char(' ')) },
        { QStringLiteral("%1 frequent three-letter prefixes").arg(frequentPrefixes.size()),
            frequentPrefixes.join(QLatin1Char(' ')) },
        { QStringLiteral("worst accepted: a frequent letter and %1 frequent three-letter prefixes")
                .arg(DbBookManager::maxSearchWords - 1),
            worst } };
}

bool copyFresh(const QString& from, const QString& to)
{
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("book-bench"));
    QStandardPaths::setTestModeEnabled(true);
    // The test-mode data directory is wiped, so no book copy or bookmark from an earlier run
    // remains.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    });

    QString wordList = QStringLiteral("/usr/share/hunspell/uz_UZ.dic");
    quint32 seed = 1;
    int runs = 200;
    // The build time varies much with what else runs on the machine: an odd number of them, interleaved.
    int builds = 9;
    const QStringList args = app.arguments();
    // Options are read as name-value pairs like the other benchmark's. A seed that toUInt() cannot
    // parse becomes 0, and counts below 1 become 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--words"))
            wordList = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--seed"))
            seed = args.at(i + 1).toUInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--builds"))
            builds = qMax(1, args.at(i + 1).toInt());
    }

    QString error;
    const QStringList words = readWordList(wordList, error);
    if (words.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    BookSource book = generateDemoBook(seed, words);
    // The Arabic texts are given harakat before the book is written, so the Arabic cases search
    // vowelled text.
    vowelArabicTexts(book, seed);
    QTemporaryDir scratch;
    const QString master = scratch.filePath(QStringLiteral("master.db"));
    // master.db holds the book without any index, and every build starts from a fresh copy of it.
    if (!writeBookDatabase(master, key, book, error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    // The size is the master file's, without the index, in MiB (1048576 bytes).
    say(QStringLiteral("Full-size demo book: seed %1, %2 words from %3, %4 MB without the index")
            .arg(seed)
            .arg(words.size())
            .arg(wordList)
            .arg(QFileInfo(master).size() / 1048576.0, 0, 'f', 1));

    // --- Index build: DbBookManager's first open against the floor, interleaved. ---
    const QString bookFile = booksPath() + QStringLiteral("1.db");
    const QString floorFile = scratch.filePath(QStringLiteral("floor.db"));
    Samples build, floor;
    // Each iteration resets both files from the master, then times the product and the floor one
    // after the other, so a busy spell on the machine affects both. With an odd number of builds,
    // the median is one measured sample.
    for (int i = 0; i < builds; ++i) {
        if (!copyFresh(master, bookFile) || !copyFresh(master, floorFile))
            return 1;
        DbBookManager reader;
        // Only setDbName is timed: this is the first open, which builds the index on the fresh
        // copy.
        build.time([&] { reader.setDbName(1, key); });
        reader.close();
        DirectBook direct;
        bool ok = true;
        // The floor's equivalent of the first open is opening the file and running buildIndex.
        floor.time([&] { ok = direct.open(floorFile, key) && direct.buildIndex(); });
        if (!ok) {
            std::fprintf(stderr, "floor: %s\n", direct.error().toUtf8().constData());
            return 1;
        }
    }
    say(QStringLiteral(
        "\n| Index build (open + FTS5 build, %1 hadiths, median of %2) | median ms | earlier build (fts_hadith "
        "alone, no prefix index), direct C API: median ms | ratio |")
            .arg(7600)
            .arg(builds));
    say(QStringLiteral("|---|---|---|---|"));
    say(QStringLiteral("| DbBookManager::setDbName, first open | %1 | %2 | %3 |")
            .arg(ms(build.median()), ms(floor.median()), ratio(build.median(), floor.median())));

    // --- Search: count plus the first page, against the same statements run directly. ---
    DbBookManager reader;
    // bookFile is the last build's copy, already indexed by its setDbName. direct opens the same
    // file to run the product's statements without DbBookManager in between.
    if (!reader.setDbName(1, key))
        return 1;
    DirectBook direct;
    if (!direct.open(bookFile, key))
        return 1;
    // The index and the page statement of earlier builds (the floor's file:
    // fts_hadith alone, no prefix index; hits ranked by FTS5's rank order in
    // one pass with their snippets and joins), for the words it can search.
    DirectBook earlier;
    // earlier opens the floor file, which the last buildIndex indexed with fts_hadith alone.
    if (!earlier.open(floorFile, key))
        return 1;
    // The product's own statements are read from its SQL map, so the direct runs execute exactly
    // its queries.
    const QByteArray countSql = getSqlQuery(QStringLiteral("hadith"), QStringLiteral("hadithFindRows")).toUtf8();
    const QByteArray pageSql = getSqlQuery(QStringLiteral("hadith"), QStringLiteral("hadithFind")).toUtf8();
    // The Arabic statements, with the parameter named as the direct search binds it.
    const auto arabicSql = [](const char* id) {
        // The Arabic statements bind :arabic_word, but DirectBook::search binds only :search_word,
        // so the parameter is renamed.
        return getSqlQuery(QStringLiteral("hadith"), QLatin1String(id))
            .replace(QLatin1String(":arabic_word"), QLatin1String(":search_word"))
            .toUtf8();
    };
    // The earlier page statement reads fts_hadith once, ordered by rank, with the snippet and the
    // joins for the kitaab and baab names. LIMIT :from,:to returns the first pageSize rows.
    const QByteArray earlierPageSql = QByteArrayLiteral(
        "SELECT fts_hadith.rowid AS hadith_id, snippet(fts_hadith, 0, '<b>', '</b>', '...', 10) AS hadith_name, "
        "b.id AS baab_id, b.uz_title_plain AS baab_name, b.baab_number AS baab_order, k.id AS kitaab_id, "
        "k.uz_title_plain AS kitaab_name, k.kitaab_number AS kitaab_order FROM fts_hadith "
        "LEFT JOIN ravsal_hadith h ON h.id = fts_hadith.rowid LEFT JOIN ravsal_kitaab k ON k.id = h.id_kitaab "
        "LEFT JOIN ravsal_baab b ON b.id = h.id_baab WHERE fts_hadith MATCH :search_word ORDER BY rank "
        "LIMIT :from,:to");
    const QByteArray arabicCountSql = arabicSql("hadithFindArabicRows");
    const QByteArray arabicPageSql = arabicSql("hadithFindArabic");
    say(QStringLiteral("\n| Search, count + first page (%1 runs) | words | hits | median ms | p99 ms | direct median "
                       "ms | direct p99 ms | ratio | earlier index, direct: median ms | p99 ms |")
            .arg(runs));
    say(QStringLiteral("|---|---|---|---|---|---|---|---|---|---|"));
    // A figure, or "-" where there is nothing to compare with.
    const auto figure = [](const Samples& samples, double fraction) {
        return samples.count() == 0 ? QStringLiteral("-") : ms(fraction < 0.9 ? samples.median() : samples.p99());
    };
    QList<SearchCase> cases = searchCases(book);
    // The Arabic cases are added by hand. The last one pairs an Arabic word with the first word of
    // case 2.
    cases << SearchCase { QStringLiteral("frequent Arabic word, typed without harakat"), QStringLiteral("الصلاة") }
          << SearchCase { QStringLiteral("the same word typed vowelled"), QStringLiteral("ٱلصَّلَاةُ") }
          << SearchCase { QStringLiteral("most frequent Arabic word"), QStringLiteral("قال") }
          << SearchCase { QStringLiteral("frequent two-letter Arabic prefix"), QStringLiteral("ال") }
          << SearchCase { QStringLiteral("Arabic word and an Uzbek word"),
                 QStringLiteral("الصلاة ") + cases.value(2).words.section(QLatin1Char(' '), 0, 0) };
    for (const SearchCase& c : cases) {
        // HadithSearch::match separates Arabic terms from Uzbek words. A case with Arabic runs the
        // Arabic statements, and one with both kinds is timed only through DbBookManager.
        const HadithSearch::Match terms = HadithSearch::match(c.words);
        const bool arabic = !terms.arabic.isEmpty();
        const bool mixed = arabic && !terms.words.isEmpty();
        // The direct statements receive the matched text for one index only: the Arabic terms when
        // there are any, otherwise the Uzbek words.
        const QByteArray match = (arabic ? terms.arabic : terms.words).toUtf8();
        const QByteArray& caseCountSql = arabic ? arabicCountSql : countSql;
        const QByteArray& casePageSql = arabic ? arabicPageSql : pageSql;
        Samples product, statements, earlierIndex;
        int hits = 0, directHits = 0;
        QList<qint64> firstPage, earlierPage;
        for (int i = 0; i < runs; ++i) {
            // The product time covers the count and page 1, and the page's objects are deleted
            // inside the timing.
            product.time([&] {
                hits = reader.getSearchedHadithRows(c.words);
                qDeleteAll(reader.getSearchedHadithList(c.words, 1));
            });
            // Words in both indexes have no single direct statement to compare with.
            if (mixed)
                continue;
            statements.time([&] {
                directHits = direct.search(caseCountSql, casePageSql, match, DbBookManager::pageSize, &firstPage);
            });
            // Only non-Arabic cases are timed against the earlier index, using the product's count
            // statement with the earlier page statement.
            if (!arabic)
                earlierIndex.time(
                    [&] { earlier.search(countSql, earlierPageSql, match, DbBookManager::pageSize, &earlierPage); });
        }
        // A mismatch is printed, not treated as fatal. Mixed cases are not compared because
        // directHits is never set for them.
        if (!mixed && hits != directHits)
            say(QStringLiteral("!! %1: %2 hits through DbBookManager, %3 directly")
                    .arg(c.words)
                    .arg(hits)
                    .arg(directHits));
        // The page ids must match in the same order. Arabic cases skip this check because
        // earlierPage is never filled for them.
        if (!arabic && firstPage != earlierPage)
            say(QStringLiteral("!! %1: the first page differs between the earlier index and this one").arg(c.words));
        // Inputs longer than 40 characters show only their first 12 and an ellipsis; the
        // 200-letter case, for example, is 399 characters long.
        say(QStringLiteral("| ")
            + QStringList { c.label, c.words.size() > 40 ? c.words.left(12) + QStringLiteral("…") : c.words,
                QString::number(hits), ms(product.median()), ms(product.p99()), figure(statements, 0.5),
                figure(statements, 0.99), ratio(product.median(), statements.median()), figure(earlierIndex, 0.5),
                figure(earlierIndex, 0.99) }
                  .join(QStringLiteral(" | "))
            + QStringLiteral(" |"));
    }
    // All three connections are closed before the reading runs, and each of those runs opens its
    // own DbBookManager.
    direct.close();
    earlier.close();
    reader.close();

    // --- Opening a book and showing its first baab. ---
    Samples opening;
    int shown = 0;
    // Runs at least 20 times, or runs / 4 when that is larger: 50 for the default 200.
    for (int i = 0; i < qMax(20, runs / 4); ++i) {
        DbBookManager fresh;
        // One timed run covers opening the book and showing its first baab: the kitaab list, the
        // first kitaab's baabs, the baab's headers, content and hadiths. Every returned object is
        // deleted inside the timing.
        opening.time([&] {
            fresh.setDbName(1, key);
            const QList<Kitaab*> kitaabs = fresh.getKitaabList();
            // A book without kitaabs continues with id 0 rather than stopping.
            const uint kitaabId = kitaabs.isEmpty() ? 0 : kitaabs.first()->id();
            qDeleteAll(kitaabs);
            qDeleteAll(fresh.getBaabList(kitaabId));
            const uint baabId = fresh.getFirstBaabId(kitaabId);
            const Baab kitaab = fresh.getKitaab(kitaabId);
            const Baab baab = fresh.getBaab(baabId);
            const QString content = fresh.getContent(baabId);
            const QList<Hadith*> hadiths = fresh.getHadithListByBaab(baabId);
            // shown keeps the hadith count from the last run for the table row.
            shown = hadiths.size();
            qDeleteAll(hadiths);
        });
    }
    say(QStringLiteral("\n| Reading (%1 runs) | median ms | p99 ms |").arg(opening.count()));
    say(QStringLiteral("|---|---|---|"));
    say(QStringLiteral("| open the book, kitaab list, first kitaab's baabs, first baab with its %1 hadiths, formatted "
                       "| %2 | %3 |")
            .arg(shown)
            .arg(ms(opening.median()), ms(opening.p99())));

    // --- The bookmark list for 200 bookmarks, as Manager fetches it. ---
    DbManager appDb;
    // The application database is created in the test-mode data directory, which was wiped at the
    // start.
    appDb.initDb();
    // Bookmarks go on hadith ids 1, 39, 77 … 7563 (1 + i * 38 for i up to 199), spread over the
    // book. The second argument is 1 here and also in getBookmarkList(1) below.
    for (uint i = 0; i < 200; ++i)
        appDb.insertHadith_Bookmark(1 + i * 38, 1);
    // reader was closed after the searches and is reopened here for the bookmark details.
    reader.setDbName(1, key);
    Samples bookmarks;
    int listed = 0;
    for (int i = 0; i < runs; ++i) {
        bookmarks.time([&] {
            // Each run does both steps that Manager performs: the ids from the application
            // database, then their details from the book.
            const QList<Bookmark*> list = reader.getBookmarkList(appDb.getBookmarkList(1));
            listed = list.size();
            qDeleteAll(list);
        });
    }
    say(QStringLiteral("| bookmark list: %1 ids from the application database, details from the book | %2 | %3 |")
            .arg(listed)
            .arg(ms(bookmarks.median()), ms(bookmarks.p99())));
    // Closes the book before the QCoreApplication is destroyed.
    reader.close();
    return 0;
}
