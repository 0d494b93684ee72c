// The item reader: contacts and contact groups.
#include "reader/COlmItemReader.h"

#include "reader/ItemValues.h"
#include "reader/OlmText.h"

#include <cstring>

namespace reader {
namespace {

using Row = ElementRow<ContactRecord>;

// Attribute names read from each entry of an address list.
constexpr const char* kAddress = "OPFContactEmailAddressAddress";
constexpr const char* kIsDefault = "OPFContactEmailAddressIsDefault";

// True only for the attribute text exactly "1": a missing attribute, "0" or "true" count as not
// default.
bool IsMarkedDefault(const TiXmlElement& entry)
{
    const char* flag = entry.Attribute(kIsDefault);
    return flag != nullptr && std::strcmp(flag, "1") == 0;
}

void ReadChildren(ContactRecord& record, TiXmlElement& element)
{
    // Only the first child element's text is read; later ones are ignored, and a list without an
    // element child leaves children unset.
    if (TiXmlElement* first = element.FirstChildElement()) ReadText(*first, record.children);
}

// Only the first entry counts, and only when it is marked default.
void ReadDefaultEmail(ContactRecord& record, TiXmlElement& element)
{
    const TiXmlElement* first = element.FirstChildElement();
    // A default list whose first entry is not marked default leaves defaultEmailAddress unset,
    // even when a later entry is marked.
    if (first != nullptr && IsMarkedDefault(*first)) CopyAttribute(*first, kAddress, record.defaultEmailAddress);
}

// Unlike the email address, the first entry is taken whether or not it is marked default.
void ReadDefaultIM(ContactRecord& record, TiXmlElement& element)
{
    if (const TiXmlElement* first = element.FirstChildElement())
        CopyAttribute(*first, kAddress, record.defaultIMAddress);
}

// The entries fill the address fields by position; a sixth one and later
// ones are not read.
void ReadEmailList(ContactRecord& record, TiXmlElement& list)
{
    // Position i fills the i-th field: the entries A (default), B and C give emailAddress1 A,
    // emailAddress2 B and emailAddress3 C, and the work and home fields stay as they were.
    std::optional<std::string>* const byPosition[] = {
        &record.emailAddress1,
        &record.emailAddress2,
        &record.emailAddress3,
        &record.emailAddressWork,
        &record.emailAddressHome,
    };
    std::size_t position = 0;
    for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr && position < std::size(byPosition);
         child = child->NextSiblingElement(), ++position) {
        // The first entry is skipped when it is not marked default or emailAddress1 is already
        // set, as by an earlier list of the same name; position still moves on, so with A (not
        // default), B and C, emailAddress1 stays unset and B and C go to positions two and three.
        if (position == 0 && (record.emailAddress1 || !IsMarkedDefault(*child))) continue;
        CopyAttribute(*child, kAddress, *byPosition[position]);
    }
}

void ReadMemberList(ContactRecord& record, TiXmlElement& list)
{
    // emplace replaces any member list already in the record, so of two member list elements only
    // the last one's members remain.
    auto& members = record.members.emplace();
    // The child elements are counted first so the vector is allocated once.
    members.reserve(CountChildElements(list));
    for (const TiXmlElement* child = list.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Every child element gives one member, even one with none of the attributes; its fields
        // then stay at their defaults.
        EmailAddressEntry& member = members.emplace_back();
        if (const char* address = child->Attribute(kAddress)) member.address = Utf8ToCString(address);
        if (const char* name = child->Attribute("OPFContactEmailAddressName")) member.name = Utf8ToCString(name);
        const char* type = child->Attribute("OPFContactEmailAddressType");
        // The type is set only when the attribute parses to 0; any other value, or no attribute,
        // leaves the member's type at its default.
        if (type != nullptr && ParseIntegerText(type) == 0) member.type = u"SMTP";
    }
}

// The category list row uses the message element name, "OPFMessageCopyCategoryList", and the same
// row kind as mails.
const Row kContactRows[] = {
    {"OPFContactAddPicture", CountedTextRow<&ContactRecord::addPicture, &ContactRecord::addPictureLength>},
    {"OPFContactCopyAge", IntegerRow<&ContactRecord::age>},
    {"OPFContactCopyAnniversary", DateRow<&ContactRecord::anniversary>},
    {"OPFContactCopyModDate", DateRow<&ContactRecord::modDate>},
    {"OPFContactCopyAssistantPhone", TextRow<&ContactRecord::assistantPhone>},
    {"OPFContactCopyAstrologySign", TextRow<&ContactRecord::astrologySign>},
    {"OPFContactCopyBirthday", DateRow<&ContactRecord::birthday>},
    {"OPFContactCopyBloodType", TextRow<&ContactRecord::bloodType>},
    {"OPFContactCopyBusinessCity", TextRow<&ContactRecord::businessCity>},
    {"OPFContactCopyBusinessCompany", TextRow<&ContactRecord::businessCompany>},
    {"OPFContactCopyBusinessCountry", TextRow<&ContactRecord::businessCountry>},
    {"OPFContactCopyBusinessDepartment", TextRow<&ContactRecord::businessDepartment>},
    {"OPFContactCopyBusinessFax", TextRow<&ContactRecord::businessFax>},
    {"OPFContactCopyBusinessHomePage", TextRow<&ContactRecord::businessHomePage>},
    {"OPFContactCopyBusinessOffice", TextRow<&ContactRecord::businessOffice>},
    {"OPFContactCopyBusinessPhone", TextRow<&ContactRecord::businessPhone>},
    {"OPFContactCopyBusinessPhone2", TextRow<&ContactRecord::businessPhone2>},
    {"OPFContactCopyBusinessState", TextRow<&ContactRecord::businessState>},
    {"OPFContactCopyBusinessStreetAddress", TextRow<&ContactRecord::businessStreetAddress>},
    {"OPFContactCopyBusinessTitle", TextRow<&ContactRecord::businessTitle>},
    {"OPFContactCopyBusinessZip", TextRow<&ContactRecord::businessZip>},
    {"OPFMessageCopyCategoryList", CategoryListRow<&ContactRecord::categoryList>},
    {"OPFContactCopyCellPhone", TextRow<&ContactRecord::cellPhone>},
    {"OPFContactCopyChildren", ReadChildren},
    {"OPFContactCopyCommonName", TextRow<&ContactRecord::commonName>},
    {"OPFContactCopyContactImage", IntegerRow<&ContactRecord::contactImage>},
    {"OPFContactCopyCustom1Data", TextRow<&ContactRecord::custom1Data>},
    {"OPFContactCopyCustom2Data", TextRow<&ContactRecord::custom2Data>},
    {"OPFContactCopyCustom3Data", TextRow<&ContactRecord::custom3Data>},
    {"OPFContactCopyCustom4Data", TextRow<&ContactRecord::custom4Data>},
    {"OPFContactCopyCustomPhone1", TextRow<&ContactRecord::customPhone1>},
    {"OPFContactCopyCustomPhone2", TextRow<&ContactRecord::customPhone2>},
    {"OPFContactCopyCustomPhone3", TextRow<&ContactRecord::customPhone3>},
    {"OPFContactCopyCustomPhone4", TextRow<&ContactRecord::customPhone4>},
    {"OPFContactCopyDefaultEmailAddress", ReadDefaultEmail},
    {"OPFContactCopyDefaultIMAddress", ReadDefaultIM},
    {"OPFContactCopyDisplayName", TextRow<&ContactRecord::displayName>},
    {"OPFContactCopyEmailAddressList", ReadEmailList},
    {"OPFContactCopyFirstName", TextRow<&ContactRecord::firstName>},
    {"OPFContactCopyHomeCity", TextRow<&ContactRecord::homeCity>},
    {"OPFContactCopyHomeCountry", TextRow<&ContactRecord::homeCountry>},
    {"OPFContactCopyHomeFax", TextRow<&ContactRecord::homeFax>},
    {"OPFContactCopyHomePhone", TextRow<&ContactRecord::homePhone>},
    {"OPFContactCopyHomePhone2", TextRow<&ContactRecord::homePhone2>},
    {"OPFContactCopyHomeState", TextRow<&ContactRecord::homeState>},
    {"OPFContactCopyHomeStreetAddress", TextRow<&ContactRecord::homeStreetAddress>},
    {"OPFContactCopyHomeWebPage", TextRow<&ContactRecord::homeWebPage>},
    {"OPFContactCopyHomeZip", TextRow<&ContactRecord::homeZip>},
    {"OPFContactCopyInterests", TextRow<&ContactRecord::interests>},
    {"OPFContactCopyLastName", TextRow<&ContactRecord::lastName>},
    {"OPFContactCopyMiddleName", TextRow<&ContactRecord::middleName>},
    {"OPFContactCopyNickName", TextRow<&ContactRecord::nickName>},
    {"OPFContactCopyNotes", CountedTextRow<&ContactRecord::notes, &ContactRecord::notesLength>},
    {"OPFContactCopyNotesPlain", CountedTextRow<&ContactRecord::notesPlain, &ContactRecord::notesPlainLength>},
    {"OPFContactCopyPager", TextRow<&ContactRecord::pager>},
    {"OPFContactCopySetNameSuffix", TextRow<&ContactRecord::setNameSuffix>},
    {"OPFContactCopySpousesName", TextRow<&ContactRecord::spousesName>},
    {"OPFContactMainPhone", TextRow<&ContactRecord::mainPhone>},
};

// Groups share contact fields: the group's due date fills modDate, and its notes fill the same
// notes fields as a contact's.
const Row kGroupRows[] = {
    {"OPFGroupCopyDisplayName", TextRow<&ContactRecord::groupName>},
    {"OPFGroupCopyDueDateTime", DateRow<&ContactRecord::modDate>},
    {"OPFGroupCopyMemberList", ReadMemberList},
    {"OPFGroupCopyNotes", CountedTextRow<&ContactRecord::notes, &ContactRecord::notesLength>},
    {"OPFGroupCopyNotesPlain", CountedTextRow<&ContactRecord::notesPlain, &ContactRecord::notesPlainLength>},
};

} // namespace
} // namespace reader

int COlmItemReader::ReadContactElements(TiXmlElement* element)
{
    // Descend: children of names outside kContactRows are searched for the fields too.
    return reader::ReadElement(element, m_contact, reader::kContactRows, reader::UnmatchedElements::Descend);
}

int COlmItemReader::ReadGroupElements(TiXmlElement* element)
{
    // PassOver: a group's children of other names are not searched, unlike a contact's.
    return reader::ReadElement(element, m_contact, reader::kGroupRows, reader::UnmatchedElements::PassOver);
}

int COlmItemReader::FreeContactRecord(ContactRecord* record)
{
    // Empties every field of contacts and groups alike, since both read into a ContactRecord; null
    // gives 1 too.
    if (record != nullptr) *record = ContactRecord{};
    return 1;
}
