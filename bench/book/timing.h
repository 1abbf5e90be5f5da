// Wall-clock samples in milliseconds and their median and 99th percentile, and
// the printing the benchmarks share.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

inline void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

inline QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

class Samples
{
public:
    template <typename F> void time(F&& work)
    {
        QElapsedTimer timer;
        timer.start();
        work();
        m_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    void add(double ms) { m_ms.push_back(ms); }
    double median() const { return at(0.5); }
    double p99() const { return at(0.99); }
    double longest() const { return m_ms.empty() ? 0 : *std::max_element(m_ms.begin(), m_ms.end()); }
    int count() const { return int(m_ms.size()); }

private:
    // The smallest sample with at least `fraction` of all samples at or below it.
    double at(double fraction) const
    {
        if (m_ms.empty())
            return 0;
        std::vector<double> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = std::size_t(std::ceil(fraction * double(sorted.size())));
        return sorted[std::max<std::size_t>(rank, 1) - 1];
    }

    std::vector<double> m_ms;
};
