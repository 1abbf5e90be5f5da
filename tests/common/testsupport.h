// Helpers shared by the tests: a clean per-user data folder and a capture of
// every log message with its category and function name.
#pragma once

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

// Switches QStandardPaths to its test locations and empties the program's data
// location, so every test starts like a first start on a new machine.
inline QString freshAppDataLocation()
{
    QStandardPaths::setTestModeEnabled(true);
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(location).removeRecursively();
    return location;
}

// VmHWM of this process in KiB: the most memory it has held at once (0 where
// /proc is not there).
inline qint64 peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

struct LoggedMessage
{
    QtMsgType type;
    QString category;
    QString function;
    QString text;
};

// Collects messages while it lives (and still passes them to the previous handler
// when asked to, so the test output stays readable).
class LogCapture
{
public:
    explicit LogCapture(bool echo = false)
    {
        s_echo = echo;
        s_current = this;
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    QList<LoggedMessage> messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    QStringList texts(const QString& category = QString()) const
    {
        QStringList result;
        for (const LoggedMessage& m : messages()) {
            if (category.isEmpty() || m.category == category)
                result << m.text;
        }
        return result;
    }
    QStringList criticalTexts() const
    {
        QStringList result;
        for (const LoggedMessage& m : messages()) {
            if (m.type == QtCriticalMsg)
                result << m.text;
        }
        return result;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_current) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_messages.append(
                { type, QString::fromLatin1(context.category), QString::fromLatin1(context.function), text });
        }
        if (s_echo && s_previous)
            s_previous(type, context, text);
    }

    mutable QMutex m_mutex;
    QList<LoggedMessage> m_messages;
    static inline LogCapture* s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline bool s_echo = false;
};

} // namespace TestSupport
