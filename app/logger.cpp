/*
 * Writes every Qt message, with secrets masked, as one formatted line to the current context's
 * daily log file and to standard output. All shared state sits in one function-local LogState: the
 * context, the folder, the date of the last message, one recursive mutex per context and a
 * replaceable clock. install fills the folder and mutexes, archives once and only then installs
 * handleMessage. A message that meets a new day or an oversized file runs LogFiles::archiveLogs
 * under the lock before its line is written.
 */
#include "logger.h"

#include "logfiles.h"
#include "paths.h"
#include <QRegularExpression>

#include <QDebug>
#include <QFile>
#include <QRecursiveMutex>
#include <cstdio>
#include <cstdlib>

namespace {
struct LogState
{
    Logger::Context context = Logger::Client;
    QString folder;
    QDate lastDate;
    // Index 0 serves Client and index 1 serves Service; while they are null, before install,
    // messages are written unlocked. They are recursive, so a message raised under the lock on the
    // same thread re-enters without blocking.
    QRecursiveMutex* mutexes[2] = { nullptr, nullptr };
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};

LogState& state()
{
    static LogState s;
    return s;
}

QString contextName(Logger::Context context)
{
    return context == Logger::Service ? QStringLiteral("service") : QStringLiteral("client");
}

QChar levelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1Char('D');
    case QtInfoMsg:
        return QLatin1Char('I');
    case QtWarningMsg:
        return QLatin1Char('W');
    case QtCriticalMsg:
        return QLatin1Char('C');
    case QtFatalMsg:
        return QLatin1Char('F');
    }
    return QLatin1Char('?');
}
}

QString Logger::withoutSecrets(const QString& message)
{
    static const QRegularExpression secret(
        QStringLiteral("((?:^|[?&;\\s])(?:code|sessionID|session_id|session|token|password)=)[^&\\s\"'<>]+"),
        QRegularExpression::CaseInsensitiveOption);
    if (!message.contains(QLatin1Char('=')))
        return message;
    QString shown = message;
    // "?token=abc&x=1" becomes "?token=***&x=1": group 1 keeps the separator and the key, and the
    // value ends at &, whitespace, a quote or an angle bracket.
    shown.replace(secret, QStringLiteral("\\1***"));
    return shown;
}

QString Logger::formatLine(
    QtMsgType type, const char* category, const char* function, const QString& message, const QTime& time)
{
    const QString categoryName = QString::fromLatin1(category);
    QString functionName = QString::fromLatin1(function);
    const int separator = functionName.lastIndexOf(QLatin1String("::"));
    if (separator >= 0)
        functionName = functionName.mid(separator + 2);

    // A warning in category Manager from Library::bookName gives "[12:00:01.250/W] [Manager]
    // [bookName] text".
    QString line = QStringLiteral("[%1/%2] ").arg(time.toString(QStringLiteral("HH:mm:ss.zzz")), levelLetter(type));
    line += QLatin1Char('[') + categoryName + QLatin1String("] ");
    if (!categoryName.isEmpty())
        line += QLatin1Char(' ');
    line += QLatin1Char('[') + functionName + QLatin1Char(']');
    if (!functionName.isEmpty())
        line += QLatin1Char(' ');
    line += withoutSecrets(message) + QLatin1Char('\n');
    return line;
}

void Logger::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& s = state();
    QRecursiveMutex* mutex = s.mutexes[s.context == Service ? 1 : 0];
    if (mutex)
        mutex->lock();

    // A message raised by the house-keeping itself (a zip warning, say) is
    // written without starting the house-keeping again.
    thread_local bool housekeeping = false;
    const QDateTime now = s.clock();
    // The first message after start or setLogFolderForTesting adopts its own date, so a date
    // change alone cannot trigger archiving on it.
    if (!s.lastDate.isValid())
        s.lastDate = now.date();
    QFile file(LogFiles::logFileName(s.folder, contextName(s.context), now.date()));
    if (!housekeeping && (now.date() != s.lastDate || file.size() >= LogFiles::maxLogFileSize)) {
        housekeeping = true;
        // archiveLogs zips today's file too, so the line below starts a fresh one.
        LogFiles::archiveLogs(s.folder, now.date());
        housekeeping = false;
        s.lastDate = now.date();
    }

    const QByteArray line = formatLine(type, context.category, context.function, message, now.time()).toUtf8();
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        file.write(line);
        file.close();
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);

    if (type == QtFatalMsg)
        std::abort();
    if (mutex)
        mutex->unlock();
}

void Logger::install(Context context)
{
    LogState& s = state();
    s.context = context;
    if (s.folder.isEmpty())
        s.folder = logsPath();
    qDebug() << "Logs dir:" << s.folder;
    if (!s.mutexes[0]) {
        s.mutexes[0] = new QRecursiveMutex;
        s.mutexes[1] = new QRecursiveMutex;
    }
    // This runs before the handler is installed, so anything it logs, like the folder line above,
    // goes to the previous handler.
    LogFiles::archiveLogs(s.folder, s.clock().date());
    qInstallMessageHandler(&Logger::handleMessage);
}

void Logger::setClockForTesting(std::function<QDateTime()> clock)
{
    state().clock = std::move(clock);
}

void Logger::setLogFolderForTesting(const QString& folder)
{
    state().folder = folder;
    state().lastDate = QDate();
}
