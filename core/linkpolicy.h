// Which addresses from rich text (news, descriptions, messages, books) the
// reader hands to the system's opener: only web pages and mail. Anything else
// (file:, smb:, javascript:, a program's own scheme) could run something on
// the reader's computer, so its address is only shown. Pure, no I/O.
#pragma once

#include <QString>
#include <QUrl>

namespace LinkPolicy {

// http or https with a host, or mailto with an address.
bool isExternallyOpenable(const QUrl& link);

// The address as a message may show it: plain text, markup escaped, bounded.
QString shownAddress(const QString& link);

} // namespace LinkPolicy
