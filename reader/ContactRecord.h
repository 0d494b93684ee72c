// The record of one contact or one contact group.
#pragma once

#include "platform/FileTime.h"
#include "reader/EmailAddressEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Filled by COlmItemReader::ReadContactElements (one contact of
// "Contacts.xml") or ReadGroupElements (one group of "Groups.xml"); a
// default-constructed record is the empty one.
// - A text or date is null when its element (for the e-mail fields: its
//   attribute or list position) was absent or had no text; the fields that
//   no reader fills are always null. An integer is 0 when its element was
//   absent or had no text. A length field is set together with its text.
// - Texts hold the bytes the XML parser delivers (UTF-8 in the archive's
//   documents; decode them for display with Utf8ToCString); the category
//   list is joined as "name,name".
// - Dates are the wall-clock time written in the file, taken as UTC; a date
//   that does not parse stays null.
// - A contact leaves groupName and members null; a group fills only
//   groupName, modDate (its due date), members, notes and notesPlain.
// - An element that occurs again replaces the earlier value.
// The record owns all its values and may be copied freely.
struct ContactRecord {
    std::optional<std::string> emailAddress1;               // first e-mail address, when marked default
    std::optional<std::string> emailAddress2;               // second e-mail address
    std::optional<std::string> emailAddress3;               // third e-mail address
    std::optional<std::string> emailAddressHome;            // fifth e-mail address
    std::optional<std::string> emailAddressWork;            // fourth e-mail address
    std::optional<std::string> assistantName;               // assistant's name (no reader fills it)
    std::optional<std::string> assistantPhone;              // assistant's phone
    std::optional<platform::FILETIME> birthday;             // birthday
    std::optional<std::string> businessCity;                // business address: city
    std::optional<std::string> businessCountry;             // business address: country
    std::optional<std::string> businessFax;                 // business fax
    std::optional<std::string> businessHomePage;            // business web page
    std::optional<std::string> businessPhone;               // business phone
    std::optional<std::string> businessPhone2;              // second business phone
    std::optional<std::string> businessZip;                 // business address: postal code
    std::optional<std::string> businessState;               // business address: state
    std::optional<std::string> businessStreetAddress;       // business address: street
    std::optional<std::string> callbackPhone;               // callback number (no reader fills it)
    std::optional<std::string> carPhone;                    // car phone (no reader fills it)
    std::optional<std::string> companyMainPhone;            // company main phone (no reader fills it)
    std::optional<std::string> businessCompany;             // company
    std::optional<std::string> businessDepartment;          // department
    std::optional<std::string> displayName;                 // display name of a contact
    std::optional<std::string> firstName;                   // first name
    std::optional<std::string> internetFreeBusyAddress;     // free/busy address (no reader fills it)
    std::optional<std::string> commonName;                  // common name
    std::int32_t contactImage = 0;                          // picture indicator
    std::int32_t age = 0;                                   // age
    std::optional<std::string> interests;                   // interests
    std::optional<std::string> homeCity;                    // home address: city
    std::optional<std::string> homeCountry;                 // home address: country
    std::optional<std::string> homeFax;                     // home fax
    std::optional<std::string> homePhone;                   // home phone
    std::optional<std::string> homePhone2;                  // second home phone
    std::optional<std::string> homeZip;                     // home address: postal code
    std::optional<std::string> homeState;                   // home address: state
    std::optional<std::string> homeStreetAddress;           // home address: street
    std::optional<std::string> isdnPhone;                   // ISDN number (no reader fills it)
    std::optional<std::string> businessTitle;               // job title
    std::optional<std::string> managerName;                 // manager's name (no reader fills it)
    std::optional<std::string> middleName;                  // middle name
    std::optional<std::string> cellPhone;                   // mobile phone
    std::optional<std::string> nickName;                    // nickname
    std::optional<std::string> businessOffice;              // office location
    std::optional<std::string> otherCity;                   // other address: city (no reader fills it)
    std::optional<std::string> otherCountry;                // other address: country (no reader fills it)
    std::optional<std::string> otherPhone;                  // other phone (no reader fills it)
    std::optional<std::string> otherZip;                    // other address: postal code (no reader fills it)
    std::optional<std::string> otherState;                  // other address: state (no reader fills it)
    std::optional<std::string> otherStreetAddress;          // other address: street (no reader fills it)
    std::optional<std::string> pager;                       // pager
    std::optional<std::string> homeWebPage;                 // home web page
    std::optional<std::string> primaryFax;                  // primary fax (no reader fills it)
    std::optional<std::string> mainPhone;                   // primary phone
    std::optional<std::string> profession;                  // profession (no reader fills it)
    std::optional<std::string> radioPhone;                  // radio phone (no reader fills it)
    std::optional<std::string> spousesName;                 // spouse or partner
    std::optional<std::string> setNameSuffix;               // name suffix
    std::optional<std::string> lastName;                    // last name
    std::optional<std::string> telex;                       // telex number (no reader fills it)
    std::optional<std::string> defaultEmailAddress;         // default e-mail address
    std::optional<std::string> ttyTddPhone;                 // TTY/TDD number (no reader fills it)
    std::optional<std::string> defaultIMAddress;            // instant-messaging address
    std::optional<platform::FILETIME> anniversary;          // wedding anniversary
    std::optional<platform::FILETIME> modDate;              // modification date of a contact; due date of a group
    std::optional<std::string> children;                    // children
    std::optional<std::string> custom1Data;                 // custom field 1
    std::optional<std::string> custom2Data;                 // custom field 2
    std::optional<std::string> custom3Data;                 // custom field 3
    std::optional<std::string> custom4Data;                 // custom field 4
    std::optional<std::string> addPicture;                  // the contact's picture as the element text holds it
    std::uint32_t addPictureLength = 0;                     // bytes in addPicture without the closing zero
    std::optional<std::string> astrologySign;               // astrological sign
    std::optional<std::string> bloodType;                   // blood group
    std::optional<std::string> categoryList;                // categories
    std::optional<std::string> customPhone1;                // custom phone 1
    std::optional<std::string> customPhone2;                // custom phone 2
    std::optional<std::string> customPhone3;                // custom phone 3
    std::optional<std::string> customPhone4;                // custom phone 4
    std::optional<std::string> notes;                       // notes (rich form) of a contact or group
    std::uint32_t notesLength = 0;                          // bytes in notes without the closing zero
    std::optional<std::string> notesPlain;                  // notes as plain text
    std::uint32_t notesPlainLength = 0;                     // bytes in notesPlain without the closing zero
    std::optional<std::vector<EmailAddressEntry>> members;  // set when a group has a member list element, null otherwise
    std::optional<std::string> groupName;                   // display name of a group
    friend bool operator==(const ContactRecord&, const ContactRecord&) = default;
};

// Calls visit(fieldName, field) for every field, in declaration order.
template <class Visitor>
void ForEachField(const ContactRecord& record, Visitor&& visit)
{
    visit("emailAddress1", record.emailAddress1);
    visit("emailAddress2", record.emailAddress2);
    visit("emailAddress3", record.emailAddress3);
    visit("emailAddressHome", record.emailAddressHome);
    visit("emailAddressWork", record.emailAddressWork);
    visit("assistantName", record.assistantName);
    visit("assistantPhone", record.assistantPhone);
    visit("birthday", record.birthday);
    visit("businessCity", record.businessCity);
    visit("businessCountry", record.businessCountry);
    visit("businessFax", record.businessFax);
    visit("businessHomePage", record.businessHomePage);
    visit("businessPhone", record.businessPhone);
    visit("businessPhone2", record.businessPhone2);
    visit("businessZip", record.businessZip);
    visit("businessState", record.businessState);
    visit("businessStreetAddress", record.businessStreetAddress);
    visit("callbackPhone", record.callbackPhone);
    visit("carPhone", record.carPhone);
    visit("companyMainPhone", record.companyMainPhone);
    visit("businessCompany", record.businessCompany);
    visit("businessDepartment", record.businessDepartment);
    visit("displayName", record.displayName);
    visit("firstName", record.firstName);
    visit("internetFreeBusyAddress", record.internetFreeBusyAddress);
    visit("commonName", record.commonName);
    visit("contactImage", record.contactImage);
    visit("age", record.age);
    visit("interests", record.interests);
    visit("homeCity", record.homeCity);
    visit("homeCountry", record.homeCountry);
    visit("homeFax", record.homeFax);
    visit("homePhone", record.homePhone);
    visit("homePhone2", record.homePhone2);
    visit("homeZip", record.homeZip);
    visit("homeState", record.homeState);
    visit("homeStreetAddress", record.homeStreetAddress);
    visit("isdnPhone", record.isdnPhone);
    visit("businessTitle", record.businessTitle);
    visit("managerName", record.managerName);
    visit("middleName", record.middleName);
    visit("cellPhone", record.cellPhone);
    visit("nickName", record.nickName);
    visit("businessOffice", record.businessOffice);
    visit("otherCity", record.otherCity);
    visit("otherCountry", record.otherCountry);
    visit("otherPhone", record.otherPhone);
    visit("otherZip", record.otherZip);
    visit("otherState", record.otherState);
    visit("otherStreetAddress", record.otherStreetAddress);
    visit("pager", record.pager);
    visit("homeWebPage", record.homeWebPage);
    visit("primaryFax", record.primaryFax);
    visit("mainPhone", record.mainPhone);
    visit("profession", record.profession);
    visit("radioPhone", record.radioPhone);
    visit("spousesName", record.spousesName);
    visit("setNameSuffix", record.setNameSuffix);
    visit("lastName", record.lastName);
    visit("telex", record.telex);
    visit("defaultEmailAddress", record.defaultEmailAddress);
    visit("ttyTddPhone", record.ttyTddPhone);
    visit("defaultIMAddress", record.defaultIMAddress);
    visit("anniversary", record.anniversary);
    visit("modDate", record.modDate);
    visit("children", record.children);
    visit("custom1Data", record.custom1Data);
    visit("custom2Data", record.custom2Data);
    visit("custom3Data", record.custom3Data);
    visit("custom4Data", record.custom4Data);
    visit("addPicture", record.addPicture);
    visit("addPictureLength", record.addPictureLength);
    visit("astrologySign", record.astrologySign);
    visit("bloodType", record.bloodType);
    visit("categoryList", record.categoryList);
    visit("customPhone1", record.customPhone1);
    visit("customPhone2", record.customPhone2);
    visit("customPhone3", record.customPhone3);
    visit("customPhone4", record.customPhone4);
    visit("notes", record.notes);
    visit("notesLength", record.notesLength);
    visit("notesPlain", record.notesPlain);
    visit("notesPlainLength", record.notesPlainLength);
    visit("members", record.members);
    visit("groupName", record.groupName);
}
