// What a reader's bookmarks, notes and reading places become when several
// computers change them: the rules of the sync exchange, free of storage and
// transport. An item is known on every computer by its kind, book and hadith
// (a place by its book alone); a removal is kept as a tombstone, so that a
// computer that has not heard of it cannot bring the item back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace accountsync {

enum class Kind { Bookmark, Note, Place };

struct Item
{
    Kind kind = Kind::Bookmark;
    int64_t bookId = 0;
    int64_t hadithId = 0; // 0 for a place
    std::string value; // a note's text; a place's "baab:hadith"; empty for a bookmark
    bool removed = false;
    int64_t seq = 0; // the server's order of changes, per account
};

// One change a computer made, with the sequence number of the item as that
// computer last saw it (0 when it had never seen it).
struct Change
{
    std::string id; // chosen by the computer; the same change sent twice is applied once
    Kind kind = Kind::Bookmark;
    int64_t bookId = 0;
    int64_t hadithId = 0;
    std::string value;
    bool removed = false;
    int64_t baseSeq = 0;
};

// What one account may keep on the server: its items (removals included, they are kept as
// tombstones) and the bytes of their keys and values.
struct Quota
{
    int64_t maxItems = 100000;
    int64_t maxBytes = 50 * 1000 * 1000;
};
struct Usage
{
    int64_t items = 0;
    int64_t bytes = 0;
};
// The bytes an item counts for.
int64_t storedBytes(const std::string& itemKey, const std::string& value);
// Whether an exchange that moved the account's usage by `growth` to `after` is refused: it passes
// a bound and made that measure larger. One that leaves what is kept smaller is always taken, so an
// account over a lowered quota can still remove things.
bool overQuota(const Usage& after, const Usage& growth, const Quota& quota);

// Bounds of one exchange.
constexpr size_t maxChanges = 500;
constexpr size_t maxNoteBytes = 4000;
constexpr size_t maxChangeIdBytes = 64;

// The item key as stored: "bookmark:3:1042", "note:3:1042", "place:3".
std::string itemKey(Kind kind, int64_t bookId, int64_t hadithId);
const char* kindName(Kind kind);
// The kind a name stands for; false (and kind unchanged) for an unknown name.
bool kindFromName(const std::string& name, Kind& kind);

// Reads the "changes" field of an exchange: a JSON array of objects
// {"id","kind","book","hadith","value","removed","base"}. False with a reason
// for anything malformed or beyond the bounds; nothing is half read.
bool parseChanges(const std::string& json, std::vector<Change>& changes, std::string& error);

// The item after a change, numbered newSeq. The later change by the server's
// order wins, with one exception: a note edited from an older state than the
// stored one, while the stored one still has a text of its own, keeps both
// texts, the later first, so that no computer's words are silently dropped.
Item apply(const std::optional<Item>& stored, const Change& change, int64_t newSeq);

// The separator between two texts of one note kept side by side.
extern const char* const noteSeparator;

} // namespace accountsync
