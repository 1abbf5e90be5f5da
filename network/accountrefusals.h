// What registration and code confirmation tell the user for a refused answer,
// by its errcode. The codes the reader's first servers sent keep the texts and
// the silences the account pages have always had; 4 (a login that is no phone
// number or address, nothing waiting for a code) and 8 (wait before asking
// again), which newer servers added, keep words of their own.
#pragma once

#include <QString>

// Each gives the text to show, or an empty text when nothing is said.
QString emailRegistrationRefusal(int errcode, int waitSeconds);
// Errcode 3 ("exists") is told on the registration's own failed signal.
QString phoneRegistrationRefusal(int errcode, int waitSeconds);
QString confirmationRefusal(int errcode);
// The check before the second registration page: a text only for a login
// that cannot be registered; anything else lets the registration go on.
QString loginCheckRefusal(int errcode);
