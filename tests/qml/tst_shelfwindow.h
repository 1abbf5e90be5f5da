// The reader across days, end to end: the real main window against the
// publisher's own server on loopback. A new reader registers by phone with the
// code from the server's outbox, buys a book as the browser would, downloads,
// reads, searches and bookmarks it, buys and downloads a second book while the
// first is open, signs out and in again (both books open without a download),
// restarts with no bookmark (back at the stored place), and reads and searches
// both books with the server gone. Wrong input and a server that is gone each
// end in a message and a window that still works.
#pragma once

#include "shelfjourney.h"

class TestShelfWindow : public ShelfJourney
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // No book yet: the shelf comes up with the server's books, covers and prices.
    void firstStartShowsTheServersShelf();

    // Without a mouse: arrows choose a book, Return opens it, Escape closes the
    // pop-up and Ctrl+B brings the shelf back.
    void keyboardChoosesABook();

    // Buying needs an account: the question leads to sign-in, then registration.
    void registerByPhoneWithTheCodeFromTheOutbox();
    void wrongPasswordIsRefusedAndTheFormStaysUsable();

    // The sign-in that the book's page asked for (through registration) ends on that
    // book's page, which now offers to buy it; closing it leaves the window.
    void signInReturnsToTheBookThatAskedForIt();

    // The menu and the news without a mouse: Alt+M, arrows and Return, Backspace
    // back to the list, Escape to close.
    void newsThroughTheKeyboard();
    void buyDownloadAndRead();
    void searchAndBookmark();

    // A note written under a hadith shows under it and in the list of bookmarks,
    // and the drawer says when it reached the account.
    void aNoteUnderAHadithIsListedAndSynced();

    // The session is refused at the next start (it ended on the server): the
    // reader says so and asks to sign in, and nothing made is lost. The book
    // opens with its bookmarks and note, signed out and then offline too; signed
    // in again, nothing is doubled.
    void aRefusedSessionAtTheNextStartKeepsEverything();

    // A second book is bought and downloaded while the first is read: the first
    // stays open where the reader is, and only the second is stored as downloaded.
    void secondBookDownloadsWhileTheFirstIsRead();

    // Registration, step 1: each check in its order, then the hand-over to step 2.
    void registrationChecks_data();
    void registrationChecks();

    // A social sign-in opens the provider's page and waits in a box that only
    // its cancel button closes; cancelling stops the state checks.
    void socialSignInWaitsUntilCancelled();

    // Recovery by phone: the code from the outbox, a new password, sign-in with it.
    void passwordRecoveryByPhone();

    // The drawer's profile shows the account as registered, and signs out from there too.
    void profileShowsTheRegisteredAccount();
    void signOutAndInBringsTheBookmarkAndNoteBack();

    // With no bookmark or note in the book, a restart returns to the place the window was
    // closed at: the kitaab and baab in the navigation, the baab's heading and
    // the hadiths labelled with their own kitaab.
    void restartWithoutBookmarksReturnsToTheStoredPlace();

    // A search hit in another kitaab is the reading place: after a restart the
    // reader is at that hadith, under its own address, and "last read" names it.
    void aSearchHitIsTheStoredPlaceAfterARestart();

    // A hadith reached with Ctrl+G is the place kept: that hadith, not the baab's introduction.
    void aHadithReachedByGoToIsTheStoredPlace();

    // A downloaded book whose file was damaged on disk: opening it names it and
    // offers the download, which brings it back; the reader then reads it.
    void aDamagedBookIsNamedAndDownloadedAgain();

    // The full-size book is bought and downloaded, and the free book asked for
    // meanwhile waits its turn. The shelf's rows, the top bar and each book's
    // page (opened again too) show where each stands; the waiting one is
    // cancelled and asked for again; both end installed, one after the other.
    void downloadsWaitTheirTurnAndOutliveTheShelf();

    // Last: the server goes away. The stored shelf and the open book stay, the
    // profile shows what it last stored; an empty shelf shows the no-connection panel.
    void serverDownShowsTheMessageAndTheWindowStaysUsable();
};
