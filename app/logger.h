// The program's message handler: every message becomes one line of a daily log
// file per context (and of standard output); old files are zipped and pruned.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class Logger
{
public:
    enum Context { Client = 0, Service = 1, Default = Client };

    // Called once by the entry point, after the object graph exists.
    static void install(Context context);

    // One log line, line feed included (pure: no clock, no files).
    // The message with the values of one-time codes, sessions, tokens and
    // passwords in addresses replaced by "***": a log is sent along with a
    // complaint, and a warning of Qt's may quote a whole address.
    static QString withoutSecrets(const QString& message);
    static QString formatLine(
        QtMsgType type, const char* category, const char* function, const QString& message, const QTime& time);

    // The message handler itself (Qt's handler signature).
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // Tests move the clock and the folder (which also starts a new run of
    // messages); the program never calls these.
    static void setClockForTesting(std::function<QDateTime()> clock);
    static void setLogFolderForTesting(const QString& folder);
};
