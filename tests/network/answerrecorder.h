// Keeps the outcomes a request answers with, in order, for the tests that send
// a request straight to a NetworkManager: hand answer() to the request, then
// wait() for it or QTRY_COMPARE(recorder.count(), n). The outcomes are shared
// with the answer function, so a recorder gone before a late answer is safe.
#pragma once

#include "apirequest.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

class AnswerRecorder
{
public:
    // The function a request calls once with its outcome (an interim refusal, too).
    ApiAnswerFunction answer() const
    {
        return [outcomes = m_outcomes](const ApiOutcome& outcome) { outcomes->append(outcome); };
    }
    // Shorthand: a recorder passes for its answer function.
    operator ApiAnswerFunction() const { return answer(); }

    int count() const { return int(m_outcomes->size()); }
    // Waits until one more outcome than now has come, at most ms.
    bool wait(int ms = 5000) const
    {
        const int before = count();
        return QTest::qWaitFor([this, before] { return count() > before; }, ms);
    }
    const ApiOutcome& at(int i) const { return m_outcomes->at(i); }
    const ApiOutcome& last() const { return m_outcomes->last(); }
    ApiOutcome takeFirst()
    {
        m_read = qMax(0, m_read - 1);
        return m_outcomes->takeFirst();
    }
    // The next end not read yet (interim refusals passed over), waited for at
    // most ms; nullopt when none came. What was read stays for errors() and ends().
    std::optional<ApiOutcome> nextEnd(int ms = 5000)
    {
        const bool came = QTest::qWaitFor(
            [this] {
                while (m_read < count() && at(m_read).interim)
                    ++m_read;
                return m_read < count();
            },
            ms);
        if (!came)
            return std::nullopt;
        return at(m_read++);
    }
    // The refusals told so far, the texts a page would show, in order.
    QStringList errors() const
    {
        QStringList told;
        for (const ApiOutcome& outcome : *m_outcomes) {
            if (!outcome.error.isEmpty())
                told << outcome.error;
        }
        return told;
    }
    // The ends so far (interim refusals left out), as ok values.
    QList<bool> ends() const
    {
        QList<bool> ended;
        for (const ApiOutcome& outcome : *m_outcomes) {
            if (!outcome.interim)
                ended << outcome.ok;
        }
        return ended;
    }

private:
    int m_read = 0;
    std::shared_ptr<QList<ApiOutcome>> m_outcomes = std::make_shared<QList<ApiOutcome>>();
};
