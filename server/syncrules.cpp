/*
 * Reads and validates the JSON list of synced changes, names the kinds of items, builds their keys
 * and measures their quota, then folds one change into the stored item. parseChanges checks the
 * list's shape and size and hands each element to readChange, which fills a Change field by field
 * with the helpers validId, kindFromName and validPlace, giving the first problem as `error`.
 * apply takes the stored item, if any, with one parsed change and the sequence number the caller
 * gives it. A note edited on two computers keeps both texts rather than losing one.
 */
#include "syncrules.h"

#include "text.h"

#include <nlohmann/json.hpp>

namespace accountsync {

const char* const noteSeparator = "\n\n— — —\n\n";

// The bytes a synced item costs against the quota: its key plus its value, so "note:3:17" with the
// value "abc" counts 12.
int64_t storedBytes(const std::string& itemKey, const std::string& value)
{
    return int64_t(itemKey.size() + value.size());
}

// A limit is enforced only in the dimension that grows. An account already at 1001 items with
// maxItems 1000 may still send edits that add none, but one more item is refused.
bool overQuota(const Usage& after, const Usage& growth, const Quota& quota)
{
    return (growth.items > 0 && after.items > quota.maxItems) || (growth.bytes > 0 && after.bytes > quota.maxBytes);
}

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Bookmark:
        return "bookmark";
    case Kind::Note:
        return "note";
    case Kind::Place:
        return "place";
    }
    // Reached only for a value outside the three enumerators.
    return "bookmark";
}

bool kindFromName(const std::string& name, Kind& kind)
{
    // Inverts kindName by trying each kind; on an unknown name `kind` is left untouched.
    for (const Kind k : { Kind::Bookmark, Kind::Note, Kind::Place }) {
        if (name == kindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// A place is keyed by book alone, giving one per book ("place:3"); bookmarks and notes add the
// hadith ("note:3:17").
std::string itemKey(Kind kind, int64_t bookId, int64_t hadithId)
{
    std::string key = std::string(kindName(kind)) + ":" + std::to_string(bookId);
    if (kind != Kind::Place)
        key += ":" + std::to_string(hadithId);
    return key;
}

namespace {

    // The longest start of text, at most limit bytes, that ends between two UTF-8 characters.
    size_t utf8Prefix(const std::string& text, size_t limit)
    {
        if (text.size() <= limit)
            return text.size();
        size_t end = limit;
        // Steps back over continuation bytes (10xxxxxx), so the cut never splits a character;
        // text[end] exists because size exceeds limit.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        return end;
    }

    bool validId(const std::string& id)
    {
        if (id.size() < 8 || id.size() > maxChangeIdBytes)
            return false;
        for (const char c : id) {
            const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!allowed)
                return false;
        }
        return true;
    }

    // "baab:hadith", both whole numbers, the hadith 0 for a baab's start.
    bool validPlace(const std::string& value)
    {
        const auto colon = value.find(':');
        // Rejects a missing colon or an empty half. The 40-byte cap bounds what is parsed; the
        // baab must be at least 1, the hadith at least 0.
        if (colon == std::string::npos || colon == 0 || colon + 1 == value.size() || value.size() > 40)
            return false;
        int64_t baab = 0;
        int64_t hadith = 0;
        return text::parseInteger(value.substr(0, colon), 1, INT64_MAX, baab)
            && text::parseInteger(value.substr(colon + 1), 0, INT64_MAX, hadith);
    }

    bool readChange(const nlohmann::json& object, Change& change, std::string& error)
    {
        if (!object.is_object()) {
            error = "a change is not an object";
            return false;
        }
        const auto text = [&](const char* name, std::string& out) {
            const auto it = object.find(name);
            if (it == object.end() || !it->is_string())
                return false;
            out = it->get<std::string>();
            return true;
        };
        // An integer below `low` fails like a missing one, so a book of 0 is refused.
        const auto number = [&](const char* name, int64_t low, int64_t& out) {
            const auto it = object.find(name);
            if (it == object.end() || !it->is_number_integer())
                return false;
            out = it->get<int64_t>();
            return out >= low;
        };
        std::string kind;
        if (!text("id", change.id) || !validId(change.id)) {
            error = "a change has no valid id";
            return false;
        }
        if (!text("kind", kind) || !kindFromName(kind, change.kind)) {
            error = "change " + change.id + " has an unknown kind";
            return false;
        }
        if (!number("book", 1, change.bookId)) {
            error = "change " + change.id + " names no book";
            return false;
        }
        change.hadithId = 0;
        if (change.kind != Kind::Place && !number("hadith", 1, change.hadithId)) {
            error = "change " + change.id + " names no hadith";
            return false;
        }
        change.baseSeq = 0;
        // A change with no "base" keeps baseSeq 0, which apply treats as knowing no stored
        // version.
        if (object.contains("base") && !number("base", 0, change.baseSeq)) {
            error = "change " + change.id + " has a bad base";
            return false;
        }
        const auto removed = object.find("removed");
        // Anything but a boolean true, including a missing field, means the item is kept.
        change.removed = removed != object.end() && removed->is_boolean() && removed->get<bool>();
        change.value.clear();
        // A removal carries no value, so its text is not checked.
        if (change.removed)
            return true;
        if (change.kind == Kind::Note) {
            if (!text("value", change.value) || change.value.empty() || change.value.size() > maxNoteBytes
                || !text::isValidUtf8(change.value)) {
                error
                    = "change " + change.id + " has no note text of at most " + std::to_string(maxNoteBytes) + " bytes";
                return false;
            }
        } else if (change.kind == Kind::Place) {
            if (!text("value", change.value) || !validPlace(change.value)) {
                error = "change " + change.id + " has no place";
                return false;
            }
        }
        return true;
    }

} // namespace

bool parseChanges(const std::string& json, std::vector<Change>& changes, std::string& error)
{
    changes.clear();
    // Parses without exceptions; malformed JSON comes back discarded.
    const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        error = "the changes are not a list";
        return false;
    }
    if (list.size() > maxChanges) {
        error = "more than " + std::to_string(maxChanges) + " changes at once";
        return false;
    }
    // Filled apart, so `changes` stays empty when any element fails.
    std::vector<Change> read;
    read.reserve(list.size());
    for (const auto& object : list) {
        Change change;
        if (!readChange(object, change, error))
            return false;
        read.push_back(std::move(change));
    }
    changes = std::move(read);
    return true;
}

Item apply(const std::optional<Item>& stored, const Change& change, int64_t newSeq)
{
    Item item;
    item.kind = change.kind;
    item.bookId = change.bookId;
    item.hadithId = change.kind == Kind::Place ? 0 : change.hadithId;
    item.removed = change.removed;
    item.value = change.removed ? std::string() : change.value;
    item.seq = newSeq;
    // A concurrent edit: a live stored note whose sequence is newer than the one the computer
    // based its edit on, with different text.
    const bool editedConcurrently = change.kind == Kind::Note && !change.removed && stored && !stored->removed
        && stored->seq > change.baseSeq && !stored->value.empty() && stored->value != change.value;
    if (editedConcurrently && stored->value.find(change.value) != std::string::npos) {
        // The stored text holds these words already (merged before): nothing is lost by keeping it.
        item.value = stored->value;
    } else if (editedConcurrently) {
        // The incoming text goes first, so a cut at the end trims only the stored, older text.
        std::string both = change.value + noteSeparator + stored->value;
        // Bounded like any note: the older text is cut, never the newer one.
        if (both.size() > 2 * maxNoteBytes)
            both.resize(utf8Prefix(both, 2 * maxNoteBytes));
        item.value = std::move(both);
    }
    return item;
}

} // namespace accountsync
