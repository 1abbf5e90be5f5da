/*
 * Thin wrappers over stdin, stdout and stderr, each opened through a fresh QFile on every call.
 */
#include "console.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>

#include <cstdio>

namespace console {

bool readInput(QByteArray& data)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return false;
    data = in.readAll();
    return in.error() == QFileDevice::NoError;
}

bool decodeUtf8(const QByteArray& data, QString& text)
{
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    text = codec->toUnicode(data.constData(), data.size(), &state);
    // remainingChars catches a sequence cut off at the end of the data, and invalidChars catches
    // any malformed one.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool writeOutput(const QByteArray& data)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return false;
    // Both a short write and a failed flush count as a failure.
    return out.write(data) == data.size() && out.flush();
}

void errorText(const QString& text)
{
    QFile err;
    if (err.open(stderr, QIODevice::WriteOnly))
        err.write(text.toUtf8());
}

void error(const QString& message)
{
    // Unlike commandline::error, this prefix follows the current application name.
    errorText(QCoreApplication::applicationName() + QStringLiteral(": ") + message + QLatin1Char('\n'));
}

} // namespace console
