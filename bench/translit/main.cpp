// Prints how long both converters and the pass-by-pass reference take on a ~100 KB marked-up baab, the
// ratio measured in the same run, and whether any output differs.
// Usage: translit-bench [kilobytes] (default 100).
#include "referencetranslit.h"
#include "sampletext.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median wall time of runs calls, in milliseconds.
double medianMs(int runs, const std::function<QString()>& convert)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString out = convert();
        times.push_back(timer.nsecsElapsed() / 1e6);
        Q_UNUSED(out);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Figures
{
    double reference;
    double product;
    bool same;
};

Figures measure(const QString& input, const std::function<QString(const QString&)>& product,
    const std::function<QString(const QString&)>& reference)
{
    Figures f;
    f.same = product(input) == reference(input);
    f.reference = medianMs(5, [&] { return reference(input); });
    f.product = medianMs(301, [&] { return product(input); });
    return f;
}

void print(const char* direction, const QString& input, const Figures& f)
{
    const int bytes = input.toUtf8().size();
    std::printf("%-18s %7d bytes %6d chars  reference %9.2f ms  product %7.3f ms  ratio %7.0fx  "
                "product per 100 KB %6.3f ms  differences %s\n",
        direction, bytes, int(input.size()), f.reference, f.product, f.reference / f.product,
        f.product * 102400.0 / bytes, f.same ? "none" : "YES");
}

} // namespace

int main(int argc, char* argv[])
{
    const int kilobytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QString cyrillic = sample::baabText(sample::uzbekWords(), kilobytes * 1024, 7);
    const UzCyr2Lat cyr2Lat;
    const UzLat2Cyr lat2Cyr;
    const QString latin = cyr2Lat.transliterate(cyrillic);

    const Figures toLatin = measure(
        cyrillic, [&](const QString& s) { return cyr2Lat.transliterate(s); }, reference::cyr2Lat);
    const Figures toCyrillic = measure(
        latin, [&](const QString& s) { return lat2Cyr.transliterate(s); }, reference::lat2Cyr);
    print("Cyrillic to Latin", cyrillic, toLatin);
    print("Latin to Cyrillic", latin, toCyrillic);

    // One row of the hadith list: the model converts a hadith of about a kilobyte on every data() call.
    const QString row = cyrillic.mid(cyrillic.indexOf(QStringLiteral("<p>")), 600);
    const int calls = 20000;
    QElapsedTimer timer;
    timer.start();
    int sink = 0;
    for (int i = 0; i < calls; ++i)
        sink += cyr2Lat.transliterate(row).size();
    std::printf("%-18s %7d bytes %6d chars  product %.2f us per call (%d calls, %d)\n", "hadith row",
        int(row.toUtf8().size()), int(row.size()), timer.nsecsElapsed() / 1e3 / calls, calls, sink > 0);

    return toLatin.same && toCyrillic.same ? 0 : 1;
}
