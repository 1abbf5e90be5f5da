// "ravsal-book translit": converts standard input between the Uzbek alphabets.
#pragma once

#include <QStringList>

namespace translitcommand {

QString summary();
QString usage();

// arguments are those after the subcommand name; returns the exit code.
int run(const QStringList& arguments);

} // namespace translitcommand
