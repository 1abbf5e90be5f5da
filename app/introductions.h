// The collection's introduction and the open book's own introductions and
// appendices (context property "introductions"): their lists and texts, in the
// reader's alphabet. The collection's introduction lives in "muqaddima.db"; the
// others in the open book.
#pragma once

#include "dbintromanager.h"
#include "titledlistmodels.h"
#include "uzcyr2lat.h"
#include "uzlat2cyr.h"

#include <QObject>
#include <QString>

class DbBookManager;

class Introductions : public QObject
{
    Q_OBJECT
public:
    // book: the reader's open book, read on this thread.
    explicit Introductions(DbBookManager& book, QObject* parent = nullptr);

    IntroItemListModel& introItemModel() { return m_introItemModel; }
    AppendixListModel& appendixModel() { return m_appendixModel; }
    BookMuqaddimaListModel& bookMuqaddimaModel() { return m_bookMuqaddimaModel; }

    // ---- The collection's introduction
    Q_INVOKABLE void requestIntroPage();
    Q_INVOKABLE void introItemListModelUpdate(const QString& keyword = QString());
    Q_INVOKABLE void updateContentList(uint muqaddimaId, const QString& keyword = QString());

    // ---- The open book's appendices and introductions
    Q_INVOKABLE uint initAppendixModel();
    Q_INVOKABLE void updateAppendixContent(uint itemId);
    Q_INVOKABLE QString getAppendixContent(uint itemId);
    Q_INVOKABLE bool existBookMuqaddima();
    Q_INVOKABLE uint initBMuqaddimaModel();
    Q_INVOKABLE void updateBMuqaddimaContent(uint itemId);
    Q_INVOKABLE QString getBMuqaddimaContent(uint itemId);

signals:
    void introPageRequested();
    void introItemContentUpdated(const QString& content, uint introId);
    void appendixContentUpdated(const QString& content, uint itemId);
    void bMuqaddimaContentUpdated(const QString& content, uint itemId);

private:
    QString shown(const QString& cyrillic) const;

    DbBookManager& m_book;
    DbIntroManager m_dbIntroManager;
    IntroItemListModel m_introItemModel;
    AppendixListModel m_appendixModel;
    BookMuqaddimaListModel m_bookMuqaddimaModel;
    UzCyr2Lat m_cyr2lat;
    UzLat2Cyr m_lat2cyr;
};
