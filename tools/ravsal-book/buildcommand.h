// "ravsal-book build": an encrypted book database from its readable JSON form.
#pragma once

#include <QStringList>

namespace buildcommand {

QString summary();
QString usage();
int run(const QStringList& arguments);

} // namespace buildcommand
