/*
 * Builds the place object empty, as a copy of another, or from a stored Bookmark.
 */
#include "bookmarkqml.h"

BookmarkQML::BookmarkQML(QObject* parent)
    : QObject(parent)
{
}

// The copy gets no parent whatever the source's parent is; only the seven place values are carried
// over.
BookmarkQML::BookmarkQML(const BookmarkQML& other)
    : QObject(nullptr)
    , m_kitaabId(other.m_kitaabId)
    , m_kitaabName(other.m_kitaabName)
    , m_baabId(other.m_baabId)
    , m_hadithId(other.m_hadithId)
    , m_kitaabOrderNumber(other.m_kitaabOrderNumber)
    , m_baabOrderNumber(other.m_baabOrderNumber)
    , m_hadithOrderNumber(other.m_hadithOrderNumber)
{
}

// Only the place fields are taken from the Bookmark; its hadith text, note and bookmark flag are
// not kept.
BookmarkQML::BookmarkQML(const Bookmark& bookmark, QObject* parent)
    : QObject(parent)
    , m_kitaabId(bookmark.kitaabId())
    , m_kitaabName(bookmark.kitaabName())
    , m_baabId(bookmark.baabId())
    , m_hadithId(bookmark.hadithId())
    , m_kitaabOrderNumber(bookmark.kitaabOrderNumber())
    , m_baabOrderNumber(bookmark.baabOrderNumber())
    , m_hadithOrderNumber(bookmark.hadithOrderNumber())
{
}
