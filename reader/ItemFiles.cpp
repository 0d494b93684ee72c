// An item file's kind by its entry name.
#include "reader/ItemFiles.h"

#include <initializer_list>

namespace reader {
namespace {

// A collection file's name; "Notes.xml" counts at the name's start too.
struct CollectionName {
    ItemFileKind kind;
    std::u16string_view name;
    bool atStart;
};

constexpr CollectionName kContacts{ItemFileKind::Contacts, u"Contacts.xml", false};
constexpr CollectionName kGroups{ItemFileKind::Groups, u"Groups.xml", false};
constexpr CollectionName kNotes{ItemFileKind::Notes, u"Notes.xml", true};
constexpr CollectionName kCalendar{ItemFileKind::Calendar, u"Calendar.xml", false};

// The kind of the first of the names, in order, that the entry name holds.
ItemFileKind FirstFound(std::u16string_view entry, std::initializer_list<CollectionName> order)
{
    for (const CollectionName& c : order) {
        const auto at = entry.find(c.name);
        if (at != std::u16string_view::npos && (at > 0 || c.atStart)) return c.kind;
    }
    return ItemFileKind::Mail;
}

} // namespace

ItemFileKind ListingKind(std::u16string_view name)
{
    return FirstFound(name, {kContacts, kGroups, kNotes, kCalendar});
}

ItemFileKind PreviewKind(std::u16string_view name)
{
    return FirstFound(name, {kContacts, kCalendar, kGroups, kNotes});
}

} // namespace reader
