// Stored book markup to Qt rich text. Pure functions: no state, no I/O.
#pragma once

#include <QString>

// The text without its markup: every "<...>" removed, as the pattern "<[^>]*>" would.
QString removeTags(const QString& text);
// Arabic text: digits to Arabic-Indic, <arabicnum>, ornaments and ornate
// parentheses to font spans, and a Latin "r" outside tags to U+FDFA.
QString formatArabicSpan(const QString& text);
// Kitaab and baab commentary: <rtl> passages and <p> paragraphs.
QString formatRichContent(const QString& text);
// Single kitaab or baab titles: upper case, one paragraph per line.
QString titleToHtml(const QString& text);
// Hadith paragraphs: indented and justified.
QString justifyParagraphs(const QString& text);
// Baab commentary shown on its own.
QString formatBaabContent(const QString& text);
// Appendix entries, book introductions and intro articles: centred bold title, then the body.
QString formatTitledText(const QString& title, const QString& body);
// News paragraphs.
QString ltrParagraphs(const QString& text);
