// Value types read from a book database. List reads create them on the heap;
// the receiver of a list (normally a list model) owns the elements.
#pragma once

#include "textformat.h"

#include <QString>

// What kitaabs and baabs share: titles, number and commentary.
class ChapterItem
{
public:
    quint32 id() const { return m_id; }
    void setId(quint32 id) { m_id = id; }
    QString uzTitle() const { return m_uzTitle; }
    void setUzTitle(const QString& title) { m_uzTitle = title; }
    QString arTitle() const { return m_arTitle; }
    // Arabic titles are formatted on the way in.
    void setArTitle(const QString& title) { m_arTitle = formatArabicSpan(title); }
    QString uzTitlePlain() const { return m_uzTitlePlain; }
    void setUzTitlePlain(const QString& title) { m_uzTitlePlain = title; }
    quint32 orderNumber() const { return m_orderNumber; }
    void setOrderNumber(quint32 number) { m_orderNumber = number; }
    QString content() const { return m_content; }
    void setContent(const QString& content) { m_content = content; }

private:
    quint32 m_id = 0;
    QString m_uzTitle;
    QString m_arTitle;
    QString m_uzTitlePlain;
    quint32 m_orderNumber = 0;
    QString m_content;
};

// A kitaab (book of the collection) in the kitaab list.
class Kitaab : public ChapterItem
{
public:
    quint32 baabCount() const { return m_baabCount; }
    void setBaabCount(quint32 count) { m_baabCount = count; }

private:
    quint32 m_baabCount = 0;
};

// A baab (chapter); also the type of a single kitaab item with its header texts.
class Baab : public ChapterItem
{
public:
    // Books do not store it: 0.
    quint32 hadithCount() const { return m_hadithCount; }
    void setHadithCount(quint32 count) { m_hadithCount = count; }

private:
    quint32 m_hadithCount = 0;
};

// One search hit with a highlighted snippet and where it stands in the book.
class SearchedHadith
{
public:
    quint32 hadithId() const { return m_hadithId; }
    void setHadithId(quint32 id) { m_hadithId = id; }
    QString hadithName() const { return m_hadithName; }
    void setHadithName(const QString& name) { m_hadithName = name; }
    quint32 baabId() const { return m_baabId; }
    void setBaabId(quint32 id) { m_baabId = id; }
    QString baabName() const { return m_baabName; }
    void setBaabName(const QString& name) { m_baabName = name; }
    quint32 baabOrder() const { return m_baabOrder; }
    void setBaabOrder(quint32 order) { m_baabOrder = order; }
    quint32 kitaabId() const { return m_kitaabId; }
    void setKitaabId(quint32 id) { m_kitaabId = id; }
    QString kitaabName() const { return m_kitaabName; }
    void setKitaabName(const QString& name) { m_kitaabName = name; }
    quint32 kitaabOrder() const { return m_kitaabOrder; }
    void setKitaabOrder(quint32 order) { m_kitaabOrder = order; }

private:
    quint32 m_hadithId = 0;
    QString m_hadithName;
    quint32 m_baabId = 0;
    QString m_baabName;
    quint32 m_baabOrder = 0;
    quint32 m_kitaabId = 0;
    QString m_kitaabName;
    quint32 m_kitaabOrder = 0;
};

// A bookmarked place: kitaab, baab and hadith with their numbers.
class Bookmark
{
public:
    quint32 kitaabId() const { return m_kitaabId; }
    void setKitaabId(quint32 id) { m_kitaabId = id; }
    QString kitaabName() const { return m_kitaabName; }
    void setKitaabName(const QString& name) { m_kitaabName = name; }
    quint32 baabId() const { return m_baabId; }
    void setBaabId(quint32 id) { m_baabId = id; }
    quint32 hadithId() const { return m_hadithId; }
    void setHadithId(quint32 id) { m_hadithId = id; }
    QString hadith() const { return m_hadith; }
    void setHadith(const QString& text) { m_hadith = text; }
    quint32 kitaabOrderNumber() const { return m_kitaabOrderNumber; }
    void setKitaabOrderNumber(quint32 number) { m_kitaabOrderNumber = number; }
    quint32 baabOrderNumber() const { return m_baabOrderNumber; }
    void setBaabOrderNumber(quint32 number) { m_baabOrderNumber = number; }
    quint32 hadithOrderNumber() const { return m_hadithOrderNumber; }
    void setHadithOrderNumber(quint32 number) { m_hadithOrderNumber = number; }
    // In the list of bookmarks and notes: whether the hadith is bookmarked, and its note.
    bool isBookmarked() const { return m_isBookmarked; }
    void setIsBookmarked(bool bookmarked) { m_isBookmarked = bookmarked; }
    QString note() const { return m_note; }
    void setNote(const QString& note) { m_note = note; }

private:
    bool m_isBookmarked = true;
    QString m_note;
    quint32 m_kitaabId = 0;
    QString m_kitaabName;
    quint32 m_baabId = 0;
    quint32 m_hadithId = 0;
    QString m_hadith;
    quint32 m_kitaabOrderNumber = 0;
    quint32 m_baabOrderNumber = 0;
    quint32 m_hadithOrderNumber = 0;
};

// An entry of a titled list: appendices, book introductions, intro articles.
class TitledItem
{
public:
    quint32 id() const { return m_id; }
    void setId(quint32 id) { m_id = id; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

private:
    quint32 m_id = 0;
    QString m_title;
};

class Appendix : public TitledItem
{
};
class BookMuqaddima : public TitledItem
{
};
class IntroItem : public TitledItem
{
};
