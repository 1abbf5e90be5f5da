// The rules of the sync exchange: what a change makes of the stored item, and
// which lists of changes are read at all.
#include "syncrules.h"

#include <gtest/gtest.h>

namespace {

using accountsync::Change;
using accountsync::Item;
using accountsync::Kind;

// A note change for book 3, hadith 1042, based on the stored sequence base. The id is fixed
// because these tests check only the resulting item.
Change note(const std::string& text, int64_t base, bool removed = false)
{
    Change change;
    change.id = "c-00000001";
    change.kind = Kind::Note;
    change.bookId = 3;
    change.hadithId = 1042;
    change.value = text;
    change.baseSeq = base;
    change.removed = removed;
    return change;
}

// The stored item a change is applied to, with the same book and hadith as note().
Item stored(const std::string& text, int64_t seq, bool removed = false)
{
    Item item;
    item.kind = Kind::Note;
    item.bookId = 3;
    item.hadithId = 1042;
    item.value = text;
    item.seq = seq;
    item.removed = removed;
    return item;
}

struct NoteCase
{
    const char* name;
    std::optional<Item> stored;
    Change change;
    std::string expected;
    bool removed;
};

// Every case applies its change as sequence 10, so each result must carry seq 10 whatever the
// merge did.
TEST(SyncRules, theLaterChangeWinsAndConcurrentNoteTextsAreBothKept)
{
    // When the stored seq is past the change's base, both texts are kept. The incoming text comes
    // first and the stored text follows after the separator.
    const std::string both = std::string("office") + accountsync::noteSeparator + "home";
    const NoteCase cases[] = {
        { "new note", std::nullopt, note("home", 0), "home", false },
        { "edited from the stored state", stored("home", 5), note("home, later", 5), "home, later", false },
        { "edited meanwhile elsewhere: both, the later first", stored("home", 7), note("office", 5), both, false },
        { "the same words from both", stored("same", 7), note("same", 5), "same", false },
        { "removed meanwhile: the edit brings it back", stored("", 7, true), note("office", 5), "office", false },
        { "removal after an edit elsewhere: the removal is later", stored("home", 7), note("", 5, true), "", true },
        { "an older text already merged is not merged twice", stored(both, 9), note("office", 5), both, false },
    };
    for (const NoteCase& c : cases) {
        // A missing stored item is passed as nullopt, as for a brand-new note.
        const Item item = accountsync::apply(c.stored, c.change, 10);
        EXPECT_EQ(item.value, c.expected) << c.name;
        EXPECT_EQ(item.removed, c.removed) << c.name;
        EXPECT_EQ(item.seq, 10) << c.name;
    }
}

TEST(SyncRules, bookmarksAndPlacesTakeTheLaterChange)
{
    Change bookmark;
    bookmark.id = "c-00000002";
    bookmark.kind = Kind::Bookmark;
    bookmark.bookId = 3;
    bookmark.hadithId = 7;
    bookmark.removed = true;
    Item was;
    was.kind = Kind::Bookmark;
    was.bookId = 3;
    was.hadithId = 7;
    was.seq = 9;
    // A removal applied over an existing bookmark leaves a tombstone (removed set), not a missing
    // item.
    EXPECT_TRUE(accountsync::apply(was, bookmark, 11).removed) << "a removal stays a tombstone";
    Change place;
    place.id = "c-00000003";
    place.kind = Kind::Place;
    place.bookId = 3;
    place.hadithId = 99; // a place has no hadith key
    place.value = "12:0";
    // A place with no stored item. Its hadith id is dropped to 0, and itemKey leaves the hadith
    // out of a place's key.
    const Item item = accountsync::apply(std::nullopt, place, 12);
    EXPECT_EQ(item.hadithId, 0);
    EXPECT_EQ(item.value, "12:0");
    EXPECT_EQ(accountsync::itemKey(Kind::Place, 3, 99), "place:3");
    EXPECT_EQ(accountsync::itemKey(Kind::Note, 3, 1042), "note:3:1042");
}

TEST(SyncRules, aNoteOfTwoLongTextsIsBoundedAtACharacter)
{
    // The incoming text is a full maxNoteBytes of 'a'. The stored text is filled with two-byte
    // characters to at least maxNoteBytes - 2 bytes, so joining the two overflows the bound.
    const std::string cyrillic(accountsync::maxNoteBytes, 'a');
    std::string words;
    while (words.size() < accountsync::maxNoteBytes - 2)
        words += "ҳ"; // two bytes each
    const Item item = accountsync::apply(stored(words, 7), note(cyrillic, 5), 8);
    EXPECT_LE(item.value.size(), 2 * accountsync::maxNoteBytes);
    // The trimming falls on the stored text, while the incoming text is kept whole at the front.
    EXPECT_EQ(item.value.substr(0, cyrillic.size()), cyrillic) << "the later text is kept whole";
    const unsigned char last = static_cast<unsigned char>(item.value.back());
    // Every multi-byte character here is two bytes. Ending on an ASCII byte or a continuation byte
    // (10xxxxxx) therefore means the last character is complete, while a lead byte at the end
    // would be half a character.
    EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80) << "no character is cut in half";
}

struct ListCase
{
    const char* name;
    std::string json;
    bool accepted;
};

TEST(SyncRules, onlyWellFormedListsWithinTheBoundsAreRead)
{
    const std::string ok = R"({"id":"c-00000001","kind":"note","book":3,"hadith":1042,"value":"ok","base":4})";
    std::string many = "[";
    // i runs from 0 through maxChanges inclusive, making one change more than the limit allows.
    for (size_t i = 0; i <= accountsync::maxChanges; ++i)
        many += std::string(i ? "," : "") + R"({"id":"c-0000000)" + std::to_string(i)
            + R"(","kind":"bookmark","book":1,"hadith":1})";
    many += "]";
    const ListCase cases[] = {
        { "one note", "[" + ok + "]", true },
        { "empty list", "[]", true },
        { "a removed bookmark", R"([{"id":"c-00000009","kind":"bookmark","book":1,"hadith":5,"removed":true}])", true },
        { "a place", R"([{"id":"c-00000009","kind":"place","book":1,"value":"12:0"}])", true },
        { "not JSON", "[{", false },
        { "not a list", "{}", false },
        { "unknown kind", R"([{"id":"c-00000009","kind":"script","book":1,"hadith":5}])", false },
        { "no id", R"([{"kind":"bookmark","book":1,"hadith":5}])", false },
        { "short id", R"([{"id":"x","kind":"bookmark","book":1,"hadith":5}])", false },
        { "id with quotes", R"([{"id":"c-0000'--","kind":"bookmark","book":1,"hadith":5}])", false },
        { "book zero", R"([{"id":"c-00000009","kind":"bookmark","book":0,"hadith":5}])", false },
        { "book as text", R"([{"id":"c-00000009","kind":"bookmark","book":"1","hadith":5}])", false },
        { "negative base", R"([{"id":"c-00000009","kind":"bookmark","book":1,"hadith":5,"base":-1}])", false },
        { "empty note", R"([{"id":"c-00000009","kind":"note","book":1,"hadith":5,"value":""}])", false },
        { "note too long",
            R"([{"id":"c-00000009","kind":"note","book":1,"hadith":5,"value":")"
                + std::string(accountsync::maxNoteBytes + 1, 'a') + R"("}])",
            false },
        { "place without hadith part", R"([{"id":"c-00000009","kind":"place","book":1,"value":"12"}])", false },
        { "place with words", R"([{"id":"c-00000009","kind":"place","book":1,"value":"12:x"}])", false },
        { "too many", many, false },
    };
    for (const ListCase& c : cases) {
        // The vector starts non-empty so that each rejected list can be checked to leave it
        // cleared.
        std::vector<accountsync::Change> changes { note("left", 0) };
        std::string error;
        EXPECT_EQ(accountsync::parseChanges(c.json, changes, error), c.accepted) << c.name << ": " << error;
        if (!c.accepted) {
            // A rejected list must leave no changes behind and must explain why in error.
            EXPECT_TRUE(changes.empty()) << c.name << ": nothing is half read";
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

} // namespace
