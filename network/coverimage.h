// Covers come from the network and are decoded on the reader's machine, so
// each is bounded before it is decoded: in bytes, in format, in pixels and in
// where it may come from. A cover that passes is stored scaled to the size the shelf
// shows, so nothing bigger is ever decoded again.
#pragma once

#include "coverheader.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUrl>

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

// Reads only the header (CoverHeader): false with the reason when the bytes are
// no PNG, JPEG or WebP this Qt reads, or declare a size beyond the limits.
bool checkHeader(const QByteArray& bytes, CoverHeader::Header& header, QString& why);

// The stored form of a downloaded cover: checked by its header, decoded by the
// reader of that format alone at most at storedSize, its decoded size checked
// against the header's, and encoded as PNG. False with the reason when it is refused.
bool prepare(const QByteArray& answer, QByteArray& png, QString& why);

// Removes stored covers in `folder` that break the limits (in bytes or by
// their header, as prepare checks them); returns how many were removed.
int sweepFolder(const QString& folder);

} // namespace CoverImage
