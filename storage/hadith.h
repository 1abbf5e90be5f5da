// A hadith of a book: Uzbek and Arabic text, its number, and whether the reader
// bookmarked it (set from the application database).
#pragma once

#include "textformat.h"

#include <QString>

class Hadith
{
public:
    quint32 id() const { return m_id; }
    void setId(quint32 id) { m_id = id; }
    QString uzContent() const { return m_uzContent; }
    void setUzContent(const QString& content) { m_uzContent = content; }
    QString arContent() const { return m_arContent; }
    // Arabic text is formatted on the way in.
    void setArContent(const QString& content) { m_arContent = formatArabicSpan(content); }
    // For Arabic text that is already rich text.
    void setFormattedArContent(const QString& content) { m_arContent = content; }
    bool isBookmarked() const { return m_isBookmarked; }
    void setIsBookmarked(bool bookmarked) { m_isBookmarked = bookmarked; }
    // The reader's own note under the hadith; empty when there is none.
    QString note() const { return m_note; }
    void setNote(const QString& note) { m_note = note; }
    quint32 orderNumber() const { return m_orderNumber; }
    void setOrderNumber(quint32 number) { m_orderNumber = number; }

private:
    quint32 m_id = 0;
    QString m_uzContent;
    QString m_arContent;
    bool m_isBookmarked = false;
    QString m_note;
    quint32 m_orderNumber = 0;
};
