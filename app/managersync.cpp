// Manager's part for bookmarks, notes, reading places and the account's sync:
// every change is kept here at once and queued for the account; the schedule
// says when the network thread syncs, and what a sync brings is shown without
// moving the reader.
#include "applogging.h"
#include "logmacros.h"
#include "manager.h"
#include "networkmanager.h"
#include "networktaskworker.h"
#include "notesexport.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextDocumentFragment>

namespace {

QString plainText(const QString& html)
{
    // Bookmark fields hold rich text; the export wants only the visible words.
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

} // namespace

quint64 Manager::signedInUserId()
{
    bool ok = false;
    const Profile profile = m_dbManager.getProfile(ok);
    // A stored profile without a session id counts as signed out: 0, the value every caller treats
    // as "no account".
    return ok && !profile.sessionId().isEmpty() ? profile.id() : 0;
}

void Manager::startSyncSchedule()
{
    // Each syncDue posts requestSync to the network thread; its outcome returns through the
    // signals wired in connectSync.
    connect(&m_syncSchedule, &SyncSchedule::syncDue, this,
        [this] { m_worker->run([](NetworkManager& n) { n.requestSync(); }); });
    // Without a QGuiApplication, activating the window never asks the schedule for a sync.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_syncSchedule.windowActivated();
        });
    // The starting state is "off" when signed out, "never" when signed in with no recorded sync,
    // and "done" once the store has a valid last-sync time.
    const bool signedIn = signedInUserId() != 0;
    m_syncState = signedIn ? QStringLiteral("never") : QStringLiteral("off");
    if (signedIn && m_syncStore->lastSynced(signedInUserId()).isValid())
        m_syncState = QStringLiteral("done");
    m_syncSchedule.setSignedIn(signedIn);
}

void Manager::setSyncIntervals(int afterChange, int periodic, int activationGap)
{
    m_syncSchedule.setIntervals(afterChange, periodic, activationGap);
}

// Runs on the network thread, like relayResults; the handlers run here.
void Manager::connectSync(NetworkManager* n)
{
    using N = NetworkManager;
    connect(n, &N::syncStarted, this, &Manager::onSyncStarted);
    connect(n, &N::syncShownDataChanged, this, &Manager::onSyncShownDataChanged);
    connect(n, &N::syncFinished, this, &Manager::onSyncFinished);
    connect(n, &N::syncFailed, this, &Manager::onSyncFailed);
    // One handler serves all three sign-in routes; it acts only when the answer succeeded and a
    // session is now stored.
    const auto signedIn = [this](bool success) {
        if (success && signedInUserId() != 0) {
            m_syncState = QStringLiteral("never");
            m_syncSchedule.setSignedIn(true);
            emit syncStatusChanged();
        }
    };
    connect(n, &N::userLoginFinished, this, signedIn);
    connect(n, &N::confirmCodeRequestFinished, this, signedIn);
    connect(n, &N::socialLoginStateRequestFinished, this, signedIn);
    connect(n, &N::sessionExpired, this, [this] {
        // Clearing the run's own time makes syncStatus fall back to the store; the marks are read
        // again for the open book.
        m_lastSyncDone = QDateTime();
        m_syncSchedule.setSignedIn(false);
        m_syncState = QStringLiteral("off");
        refreshMarks();
        emit syncStatusChanged();
    });
}

void Manager::onSyncStarted()
{
    // The state stays "syncing" until onSyncFinished or onSyncFailed replaces it.
    m_syncState = QStringLiteral("syncing");
    emit syncStatusChanged();
}

void Manager::onSyncShownDataChanged()
{
    refreshMarks();
}

void Manager::onSyncFinished()
{
    m_syncState = QStringLiteral("done");
    m_syncReason.clear();
    // Kept because the store's own time can lag; syncStatus shows whichever is newer.
    m_lastSyncDone = QDateTime::currentDateTime();
    emit syncStatusChanged();
}

void Manager::onSyncFailed(const QString& reason)
{
    // A failure after signing out reads as "off", not "failed", though the reason is still kept.
    m_syncState = signedInUserId() != 0 ? QStringLiteral("failed") : QStringLiteral("off");
    m_syncReason = reason;
    emit syncStatusChanged();
}

void Manager::syncAccount()
{
    // Nothing is sent from here: the schedule decides, and requestSync goes out only through its
    // syncDue connection.
    m_syncSchedule.now();
}

QVariantMap Manager::syncStatus()
{
    const quint64 userId = signedInUserId();
    QVariantMap status;
    // Signed out: state "off", an invalid time and 0 pending, whatever the last run left.
    status.insert(QStringLiteral("state"), userId == 0 ? QStringLiteral("off") : m_syncState);
    // The store renews the time only every few minutes when nothing came: the run's own is newer.
    QDateTime last = userId == 0 ? QDateTime() : m_syncStore->lastSynced(userId);
    // Example: the store says 10:00 but this run finished at 10:03, so 10:03 is shown.
    if (userId != 0 && m_lastSyncDone.isValid() && (!last.isValid() || m_lastSyncDone > last))
        last = m_lastSyncDone;
    status.insert(QStringLiteral("lastSynced"), last);
    status.insert(QStringLiteral("reason"), m_syncReason);
    status.insert(QStringLiteral("pending"), userId == 0 ? 0 : m_syncStore->pendingCount(userId));
    return status;
}

// ----------------------------------------------------------------- notes ---

QList<Hadith*> Manager::withNotes(QList<Hadith*> hadiths)
{
    const QHash<quint32, QString> notes = m_syncStore->notesOfBook(m_currentBookId);
    for (Hadith* hadith : qAsConst(hadiths))
        hadith->setNote(notes.value(hadith->id()));
    return hadiths;
}

QString Manager::getNote(uint hadithId)
{
    return m_currentBookId == 0 ? QString() : m_syncStore->note(m_currentBookId, hadithId);
}

bool Manager::updateNote(uint hadithId, const QString& text)
{
    if (m_currentBookId == 0 || hadithId == 0)
        return false;
    // The note is queued on the schedule, which later starts the sync.
    if (!m_syncStore->setNote(signedInUserId(), m_currentBookId, hadithId, text))
        return false;
    m_syncSchedule.changed();
    refreshMarks();
    return true;
}

void Manager::refreshMarks()
{
    if (m_currentBookId == 0 || !m_dbBookManager.isOpen())
        return;
    QSet<quint32> bookmarked;
    for (const QString& id : m_dbManager.getBookmarkList(m_currentBookId).split(QLatin1Char(','), Qt::SkipEmptyParts))
        bookmarked.insert(id.toUInt());
    const QHash<quint32, QString> notes = m_syncStore->notesOfBook(m_currentBookId);
    m_hadithModel.updateMarks(bookmarked, notes);
    showBookmarkList(bookmarked, notes);
    emit marksChanged();
}

// ---------------------------------------------------------------- places ---

QVariantMap Manager::getBookPlace()
{
    // Zero ids mean no place is known, e.g. no book is open.
    QVariantMap place { { QStringLiteral("baabId"), 0u }, { QStringLiteral("hadithId"), 0u } };
    if (m_currentBookId == 0)
        return place;
    // A place kept per book in the sync store wins; the single legacy place counts only when it
    // belongs to this book.
    if (const auto kept = m_syncStore->place(m_currentBookId)) {
        place[QStringLiteral("baabId")] = kept->baabId;
        place[QStringLiteral("hadithId")] = kept->hadithId;
    } else if (m_dbManager.getLastBookDb() == m_currentBookId) {
        // Kept by an older version: one place for the last book read.
        place[QStringLiteral("baabId")] = m_dbManager.getLastBaab();
        place[QStringLiteral("hadithId")] = m_dbManager.getLastHadith();
    }
    return place;
}

void Manager::recordPlace(uint baabId, uint hadithId)
{
    if (m_currentBookId == 0 || baabId == 0)
        return;
    const auto kept = m_syncStore->place(m_currentBookId);
    // An unchanged place is skipped, so staying on one hadith queues no sync.
    if (kept && kept->baabId == baabId && kept->hadithId == hadithId)
        return;
    // A rejected store write leaves the schedule untouched.
    if (m_syncStore->setPlace(signedInUserId(), m_currentBookId, baabId, hadithId))
        m_syncSchedule.changed();
}

// ---------------------------------------------------------------- export ---

QString Manager::exportFileName()
{
    QString name = currentBookName().simplified();
    // Whitespace is collapsed first, then characters not allowed in file names go: "Sahih:
    // Bukhari?" gives "Sahih Bukhari.md"; a name left empty becomes "ravsal.md".
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    if (name.isEmpty())
        name = QStringLiteral("ravsal");
    return name + QStringLiteral(".md");
}

bool Manager::exportNotes(const QUrl& file)
{
    // With no book or a non-local address, nothing is written; the failure is signalled with the
    // address as shown.
    if (m_currentBookId == 0 || !file.isLocalFile()) {
        emit notesExported(false, file.toDisplayString());
        return false;
    }
    // The bookmark list is what the page shows, notes included.
    QList<NoteEntry> entries;
    for (const Bookmark* bookmark : m_bookmarkModel.items()) {
        NoteEntry entry;
        // The address takes the kitaab, baab and hadith order numbers in that order, e.g. 2, 5 and
        // 17.
        entry.address = tr("%1-китоб, %2-боб, %3-ҳадис")
                            .arg(bookmark->kitaabOrderNumber())
                            .arg(bookmark->baabOrderNumber())
                            .arg(bookmark->hadithOrderNumber());
        // Names and texts become plain, then the reader's alphabet; the note is exported as typed.
        entry.kitaabName = shown(plainText(bookmark->kitaabName()));
        entry.hadith = shown(plainText(bookmark->hadith()));
        entry.note = bookmark->note();
        entry.bookmarked = bookmark->isBookmarked();
        entries.append(entry);
    }
    const NotesExportWords words { tr("Хатчўп қўйилган"), tr("Изоҳ"), tr("Бу китобда хатчўп ва изоҳ йўқ.") };
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
    // unchanged.
    QSaveFile out(file.toLocalFile());
    if (!out.open(QIODevice::WriteOnly)) {
        lWarning(managerLog) << "export: cannot write" << file.toLocalFile() << out.errorString();
        emit notesExported(false, file.toLocalFile());
        return false;
    }
    out.write(notesMarkdown(currentBookName(), entries, words).toUtf8());
    const bool written = out.commit();
    if (!written)
        lWarning(managerLog) << "export: not written" << file.toLocalFile() << out.errorString();
    emit notesExported(written, file.toLocalFile());
    return written;
}

QUrl Manager::chooseExportFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog opens in Documents with the suggested name; cancelling returns an empty URL,
    // which exportNotes refuses as not local.
    return QFileDialog::getSaveFileUrl(nullptr, tr("Хатчўплар ва изоҳларни сақлаш"),
        QUrl::fromLocalFile(folder + QLatin1Char('/') + exportFileName()), tr("Markdown (*.md)"));
}
