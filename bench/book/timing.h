// Wall-clock samples in milliseconds and their median and 99th percentile.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <vector>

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
    double median() const { return at(0.5); }
    double p99() const { return at(0.99); }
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
