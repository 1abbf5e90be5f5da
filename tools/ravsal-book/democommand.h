// "ravsal-book demo": the full-size demo book, the same for the same seed and word list.
#pragma once

#include <QStringList>

namespace democommand {

QString summary();
QString usage();
int run(const QStringList& arguments);

// Debian's hunspell-uz word forms (installed by scripts/setup-deps.sh).
QString defaultWordList();

} // namespace democommand
