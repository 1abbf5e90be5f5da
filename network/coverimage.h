// Covers come from the network and are decoded on the reader's machine, so
// each is bounded before it is decoded: in bytes, in pixels and in where it
// may come from. A cover that passes is stored scaled to the size the shelf
// shows, so nothing bigger is ever decoded again.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUrl>

class QIODevice;

namespace CoverImage {

// The most a cover answer may carry.
constexpr qint64 maxBytes = 4 * 1024 * 1024;
// The largest side and picture a cover's header may declare.
constexpr int maxSide = 6000;
constexpr qint64 maxPixels = 24LL * 1000 * 1000;
// What a stored cover is scaled down to fit: twice the shelf's 300×400.
const QSize storedSize(600, 800);

// A cover address the reader fetches: the configured server's scheme, host
// and port, over https (plain http only for a server on this machine's loopback).
bool isAllowedAddress(const QUrl& cover, const QUrl& server);

// Reads only the header: false with the reason when the picture is not one
// Qt reads, or declares a size beyond the limits.
bool checkHeader(QIODevice& device, QString& why);

// The stored form of a downloaded cover: checked, decoded at most at
// storedSize, and encoded as PNG. False with the reason when it is refused.
bool prepare(const QByteArray& answer, QByteArray& png, QString& why);

// Removes stored covers in `folder` that break the limits (in bytes or by
// their header); returns how many were removed.
int sweepFolder(const QString& folder);

} // namespace CoverImage
