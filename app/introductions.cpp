/*
 * Serves the introduction pages: the collection's introduction through DbIntroManager, and the
 * open book's appendices and introductions through DbBookManager. It fills the list models and
 * emits the texts. Every text passes through shown, which transliterates Cyrillic to Latin when
 * UiLanguage reports a Latin interface.
 */
#include "introductions.h"
#include "applogging.h"
#include "dbbookmanager.h"
#include "logmacros.h"
#include "uilanguage.h"

Introductions::Introductions(DbBookManager& book, QObject* parent)
    : QObject(parent)
    , m_book(book)
{
}

QString Introductions::shown(const QString& cyrillic) const
{
    return UiLanguage::isLatin() ? m_cyr2lat.transliterate(cyrillic) : cyrillic;
}

void Introductions::requestIntroPage()
{
    emit introPageRequested();
}

void Introductions::introItemListModelUpdate(const QString& keyword)
{
    // The model is cleared before the new items are set, so an empty result leaves an empty list.
    m_introItemModel.clear();
    // The stored text is Cyrillic: a Latin keyword is looked up converted, as the hadith search does.
    const QList<IntroItem*> items = m_dbIntroManager.getIntroItemList(m_lat2cyr.transliterate(keyword));
    lDebug(managerLog) << "count intro: " << items.size();
    m_introItemModel.setItems(items);
}

void Introductions::updateContentList(uint muqaddimaId, const QString& keyword)
{
    // The keyword is converted to Cyrillic here too, as in the list lookup.
    emit introItemContentUpdated(
        shown(m_dbIntroManager.getIntroItem(muqaddimaId, m_lat2cyr.transliterate(keyword))), muqaddimaId);
}

uint Introductions::initAppendixModel()
{
    // The list is loaded only while the model is empty. Each call still shows the book's first
    // appendix and returns its id.
    if (m_appendixModel.rowCount() == 0)
        m_appendixModel.setItems(m_book.getAppendixList());
    const uint first = m_book.getFirstAppendix();
    updateAppendixContent(first);
    return first;
}

void Introductions::updateAppendixContent(uint itemId)
{
    emit appendixContentUpdated(getAppendixContent(itemId), itemId);
}

QString Introductions::getAppendixContent(uint itemId)
{
    return shown(m_book.getAppendix(itemId));
}

bool Introductions::existBookMuqaddima()
{
    return m_book.existBookMuqaddima();
}

uint Introductions::initBMuqaddimaModel()
{
    // Loaded once in the same way as the appendices; the first introduction is shown and its id
    // returned.
    if (m_bookMuqaddimaModel.rowCount() == 0)
        m_bookMuqaddimaModel.setItems(m_book.getBookMuqaddimaList());
    const uint first = m_book.getFirstBookMuqaddima();
    updateBMuqaddimaContent(first);
    return first;
}

void Introductions::updateBMuqaddimaContent(uint itemId)
{
    emit bMuqaddimaContentUpdated(getBMuqaddimaContent(itemId), itemId);
}

QString Introductions::getBMuqaddimaContent(uint itemId)
{
    return shown(m_book.getBookMuqaddima(itemId));
}
