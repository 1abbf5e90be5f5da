// "ravsal-book intro": the intro database template "muqaddima.db" from a JSON list of articles.
#pragma once

#include <QStringList>

namespace introcommand {

QString summary();
QString usage();
int run(const QStringList& arguments);

} // namespace introcommand
