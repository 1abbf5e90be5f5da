// Search across all downloaded books on ten full-size demo books (about 76,000
// hadiths): how long a frequent prefix takes to its first page and to its
// total, with the books' connections already open (the reader typing) and on a
// fresh model (the first search of a run), and the longest interval between two
// frames of an animated window while searches run and replace each other.
// Usage: allbooks-bench [--words FILE] [--books N] [--runs N]
#include "allbookssearchmodel.h"
#include "bookwriter.h"
#include "dbbookmanager.h"
#include "demobook.h"
#include "paths.h"
#include "timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include <cstdio>

namespace {

// One fixed key of 64 hex characters is used both to write every demo book and to open it, so the
// reader and the search model decrypt the same files.
const QByteArray key = QByteArray("5EED").repeated(16);

// The two- and three-letter prefixes found in the most hadiths of a book, as
// the default FTS5 tokenizer splits words.
QStringList frequentPrefixes(const BookSource& book)
{
    // Markup is removed before the text is split, so tag names and attributes are not counted as
    // words.
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression separators(
        QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, int> two, three;
    for (const auto& kitaab : book.kitaabs)
        for (const auto& baab : kitaab.baabs)
            for (const auto& hadith : baab.hadiths) {
                // The sets are rebuilt for each hadith, so a prefix counts once per hadith. The
                // totals are numbers of hadiths that contain the prefix, not numbers of
                // occurrences.
                QSet<QString> seenTwo, seenThree;
                for (const QString& word :
                    QString(hadith.uzContent).remove(tags).toLower().split(separators, Qt::SkipEmptyParts)) {
                    // \w also matches digits and underscores, so words that begin with either are
                    // skipped here, leaving only letter prefixes.
                    if (!word.at(0).isLetter())
                        continue;
                    if (word.size() >= 2)
                        seenTwo.insert(word.left(2));
                    if (word.size() >= 3)
                        seenThree.insert(word.left(3));
                }
                for (const QString& p : seenTwo)
                    ++two[p];
                for (const QString& p : seenThree)
                    ++three[p];
            }
    // The highest count wins, and a tie goes to the key that sorts first, so the choice does not
    // depend on QHash iteration order. For example, {ab: 5, ac: 5, ad: 3} gives ab.
    const auto top = [](const QHash<QString, int>& counts) {
        QString best;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most || (it.value() == most && it.key() < best)) {
                most = it.value();
                best = it.key();
            }
        return best;
    };
    // The result always has two entries, the two-letter prefix first; main uses entry 0 for the
    // warm-up and for the fresh-model runs.
    return { top(two), top(three) };
}

// Time from asking to the first page, and to the total, over `runs` searches.
struct SearchTimes
{
    Samples firstPage;
    Samples total;
};

bool timeSearch(AllBooksSearchModel& model, const QString& word, const QList<SearchableBook>& books, SearchTimes& times)
{
    // The spy must exist before search() is called, or a page signalled during that call would be
    // missed.
    QSignalSpy pages(&model, &AllBooksSearchModel::pageArrived);
    QElapsedTimer clock;
    clock.start();
    model.search(word, books);
    // wait() runs the event loop for up to 30 s. On a timeout the function returns false and
    // records no sample.
    if (!pages.wait(30000))
        return false;
    const double first = double(clock.nsecsElapsed()) / 1e6;
    // total() stays negative until the count is known. Events are processed in slices of up to 50
    // ms until then, with no time limit.
    while (model.total() < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double total = double(clock.nsecsElapsed()) / 1e6;
    times.firstPage.add(first);
    times.total.add(total);
    // Both times are recorded even when there are no hits; the return value only says whether the
    // first page had rows.
    return model.rowCount() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display Qt uses the offscreen platform, and the software scene graph is chosen
    // unless another backend is set, so the frame figures below are for the software renderer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("allbooks-bench"));
    // Test mode redirects AppDataLocation to a test directory, which is wiped before the books are
    // made and again at the end.
    QStandardPaths::setTestModeEnabled(true);
    // Debug and info messages are dropped so that they do not mix with the tables printed by
    // say().
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    });

    QString wordList = QStringLiteral("/usr/share/hunspell/uz_UZ.dic");
    int bookCount = 10;
    int runs = 30;
    const QStringList args = app.arguments();
    // Options are read as name-value pairs. An unknown name is skipped together with its value,
    // and a trailing name without a value is ignored. Counts below 1, including text that toInt()
    // cannot parse, become 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--words"))
            wordList = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--books"))
            bookCount = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(i + 1).toInt());
    }
    QString error;
    const QStringList words = readWordList(wordList, error);
    if (words.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }

    // --- Ten full-size books, each indexed by the reader's own first open. ---
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QList<SearchableBook> books;
    QStringList prefixes;
    int hadiths = 0;
    QElapsedTimer setup;
    setup.start();
    for (int i = 1; i <= bookCount; ++i) {
        // Book i is generated from seed i, so every run produces the same books; the prefixes are
        // taken from book 1 only.
        const BookSource book = generateDemoBook(quint32(i), words);
        if (i == 1)
            prefixes = frequentPrefixes(book);
        for (const auto& kitaab : book.kitaabs)
            for (const auto& baab : kitaab.baabs)
                hadiths += baab.hadiths.size();
        const QString path = booksPath() + QStringLiteral("%1.db").arg(i);
        if (!writeBookDatabase(path, key, book, error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
        // Opening each book once through DbBookManager builds its search index the way a reader's
        // first open does, so the timings below start from indexed books.
        DbBookManager reader;
        if (!reader.setDbName(quint32(i), key)) {
            std::fprintf(stderr, "book %d does not open\n", i);
            return 1;
        }
        books << SearchableBook { quint32(i), QStringLiteral("Китоб %1").arg(i), path, key };
    }
    say(QStringLiteral("%1 full-size demo books (seeds 1-%1), %2 hadiths, made and indexed in %3 s; %4 cores")
            .arg(bookCount)
            .arg(hadiths)
            .arg(setup.elapsed() / 1000.0, 0, 'f', 1)
            .arg(QThread::idealThreadCount()));

    // --- Time to the first page and to the total. ---
    say(QStringLiteral(
        "\n| Search across all books | runs | first page median ms | p99 ms | total counted median ms | p99 ms |"));
    say(QStringLiteral("|---|---|---|---|---|---|"));
    {
        AllBooksSearchModel model;
        SearchTimes warmUp;
        // The warm-up times are discarded. The search leaves the model's connections to every book
        // open for the timed runs that follow.
        timeSearch(model, prefixes.value(0), books, warmUp); // opens the ten connections
        for (const QString& prefix : prefixes) {
            SearchTimes times;
            for (int run = 0; run < runs; ++run) {
                // A timeout or an empty first page in any run ends the benchmark with exit code 1.
                if (!timeSearch(model, prefix, books, times)) {
                    std::fprintf(stderr, "no hits for %s\n", prefix.toUtf8().constData());
                    return 1;
                }
            }
            // model.total() is the count from the last run of this prefix.
            say(QStringLiteral("| prefix \"%1\" (%2 hits), connections open | %3 | %4 | %5 | %6 | %7 |")
                    .arg(prefix)
                    .arg(model.total())
                    .arg(times.firstPage.count())
                    .arg(ms(times.firstPage.median()), ms(times.firstPage.p99()), ms(times.total.median()),
                        ms(times.total.p99())));
        }
    }
    {
        SearchTimes cold;
        // A new model is created for every run, so each run opens the books again. There are at
        // least 3 runs, or runs / 6 when that is larger: for the default 30, max(3, 5) gives 5.
        for (int run = 0; run < qMax(3, runs / 6); ++run) {
            AllBooksSearchModel fresh;
            timeSearch(fresh, prefixes.value(0), books, cold);
        }
        say(QStringLiteral("| prefix \"%1\", fresh model (the books not yet open) | %2 | %3 | %4 | %5 | %6 |")
                .arg(prefixes.value(0))
                .arg(cold.firstPage.count())
                .arg(ms(cold.firstPage.median()), ms(cold.firstPage.p99()), ms(cold.total.median()),
                    ms(cold.total.p99())));
    }

    // --- Frames of an animated window while searches run. ---
    const QString scene = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                              .filePath(QStringLiteral("spinner.qml"));
    {
        // The scene is written into the test data directory, which is removed at the end together
        // with the books. If the file cannot be opened, the program exits with 1 without a
        // message.
        QFile file(scene);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // Something moves in every frame, as a busy indicator does, beside the
        // hits as the search page lists them: rich-text snippets under book headings.
        file.write(
            "import QtQuick 2.15\n"
            "Rectangle { width: 500; height: 600; color: 'white'\n"
            "  Rectangle { x: 380; y: 20; width: 100; height: 100; color: 'teal'\n"
            "    RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite } }\n"
            "  ListView { x: 0; y: 0; width: 360; height: 600; model: hits\n"
            "    section.property: 'bookName'\n"
            "    section.delegate: Text { text: section; font.bold: true }\n"
            "    delegate: Text { width: 360; wrapMode: Text.WordWrap; textFormat: Text.StyledText\n"
            "      text: model.kitaabName + '. ' + model.baabName + '<br>' + model.hadithName } } }\n");
    }
    // The model is the ListView's "hits" context property, so every page it receives is laid out
    // and drawn by the view while the frames are counted.
    AllBooksSearchModel model;
    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("hits"), &model);
    view.setSource(QUrl::fromLocalFile(scene));
    view.show();
    std::vector<qint64> frames;
    QElapsedTimer frameClock;
    frameClock.start();
    // Each swapped frame's time since frameClock started is stored. Both measurements share
    // frames, and each one clears it first.
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { frames.push_back(frameClock.nsecsElapsed()); });
    // Runs the event loop for durationMs and, if a callback is given, calls it every 150 ms. It
    // returns the longest gap and the 99th-percentile gap between consecutive frames in
    // milliseconds, plus the number of frames.
    const auto longestFrame = [&](int durationMs, const std::function<void()>& during) {
        frames.clear();
        QEventLoop loop;
        QTimer::singleShot(durationMs, &loop, &QEventLoop::quit);
        QTimer tick;
        if (during) {
            QObject::connect(&tick, &QTimer::timeout, during);
            tick.start(150);
        }
        loop.exec();
        tick.stop();
        Samples intervals;
        // Intervals start at the second frame, so N frames give N - 1 gaps.
        for (std::size_t i = 1; i < frames.size(); ++i)
            intervals.add(double(frames[i] - frames[i - 1]) / 1e6);
        return std::make_tuple(intervals.longest(), intervals.p99(), int(frames.size()));
    };
    // The idle run is the baseline: the same window and animation with no search running.
    const auto idle = longestFrame(3000, {});
    // started counts the searches issued and selects the two prefixes in turn, two letters then
    // three letters, then again.
    int started = 0;
    // The reader types: a new word every 150 ms, each replacing the running search.
    const auto searching
        = longestFrame(6000, [&] { model.search(prefixes.value(started++ % prefixes.size()), books); });
    say(QStringLiteral(
        "\n| Window frames (software renderer, animated item) | frames | longest interval ms | p99 ms |"));
    say(QStringLiteral("|---|---|---|---|"));
    say(QStringLiteral("| idle, 3 s | %1 | %2 | %3 |")
            .arg(std::get<2>(idle))
            .arg(ms(std::get<0>(idle)), ms(std::get<1>(idle))));
    // started is read after the 6 s run; at one search every 150 ms it comes to about 40.
    say(QStringLiteral("| %1 searches across all books, one every 150 ms, 6 s | %2 | %3 | %4 |")
            .arg(started)
            .arg(std::get<2>(searching))
            .arg(ms(std::get<0>(searching)), ms(std::get<1>(searching))));
    // Removes the books and the scene, so the run leaves nothing in the test directory.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    return 0;
}
