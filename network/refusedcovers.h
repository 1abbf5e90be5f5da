// Covers refused once by their bytes are remembered per book, by address, in
// small marker files under the cover folder ("refused/<book id>"): the same
// address is not fetched and decoded again at every start, while an address
// the book list changes to is. The shelf keeps its placeholder meanwhile.
#pragma once

#include <QString>
#include <QUrl>

namespace RefusedCovers {

// Whether `url` is the address last refused for the book.
bool contains(const QString& coverFolder, quint32 bookId, const QUrl& url);
// Remembers `url` as refused for the book (replacing an older address).
bool remember(const QString& coverFolder, quint32 bookId, const QUrl& url);
// The book's cover was stored: nothing is remembered for it any more.
void forget(const QString& coverFolder, quint32 bookId);

} // namespace RefusedCovers
