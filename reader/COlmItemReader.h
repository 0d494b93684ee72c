// The item reader: the one object through which the program reaches an
// opened archive and reads its item files into records.
#pragma once

#include "reader/COlmArchiveScanner.h"
#include "reader/COlmXmlDocument.h"
#include "reader/CalendarRecord.h"
#include "reader/ContactRecord.h"
#include "reader/MessageRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Owns the archive scanner with its entry list, the parsed document of the
// item file in hand and one record of each kind, all reused item after item.
// Users handle one item file at a time, in this order:
//   1. m_scanner.ExtractEntry(entry, path); nullopt ends the file.
//   2. ParseItemXml(std::move(*buffer), low 32 bits of uncompressedSize);
//      0: the file is not read.
//   3. A mail file (any item XML file but "Contacts.xml", "Groups.xml",
//      "Notes.xml" and "Calendar.xml"): ReadMessageElements with the
//      document's root element (m_message; an element of another name is
//      searched for the fields too). A collection file: walk
//      the child elements of m_document.RootElement() in order, counting them
//      from 1, and for each one wanted call ReadContactElements,
//      ReadGroupElements (both into m_contact), ReadNoteElements (m_message)
//      or ReadCalendarElements (m_calendar). The record must be empty before
//      each of these reads: it is after construction and after its release.
//      A read moves the element's texts into the record (the document keeps
//      empty ones), so each element is read once.
//      Instead of steps 2 and 3, ParseItemXmlChildren hands a collection
//      file's elements over one at a time, holding one at a time.
//   4. Use the record (copy what is needed; records may also be copied whole).
//   5. Release it (FreeMessageRecord, FreeContactRecord, FreeCalendarRecord).
//   reader::ReadItem (reader/ItemFiles.h) does the reads of steps 3 to 5,
//   item by item.
//   6. ClearDocument() once the file is done.
// Nothing is locked: one thread at a time uses the reader.
// Every operation reports a failure by its result and lets no exception out
// but those of a caller's own visit.
class COlmItemReader {
public:
    COlmItemReader();
    ~COlmItemReader();
    COlmItemReader(const COlmItemReader&) = delete;
    COlmItemReader& operator=(const COlmItemReader&) = delete;

    // Stores and returns flag; nothing here depends on it.
    int SetOpenFlag(int flag);

    // Parses an extracted entry into m_document, taking the buffer over
    // (see COlmXmlDocument::LoadFromBuffer). 1, or 0 when the text is not a
    // well-formed document or nested too deep, or when stop gave it up (the
    // document is left empty then).
    int ParseItemXml(EntryBuffer&& buffer, int length, const reader::StopCheck& stop = {});

    // Parses an extracted collection file one child of its root at a time,
    // handing each element child to visit, null for one past a bound (see
    // COlmXmlDocument::LoadChildByChild). An exception of visit ends the
    // read and is thrown on; the reader's own failures are results.
    COlmXmlDocument::ChildRead ParseItemXmlChildren(EntryBuffer&& buffer, int length,
                                                    const COlmXmlDocument::ChildVisit& visit,
                                                    const reader::StopCheck& stop = {});

    // Empties m_document. 1, or 0 on a failure.
    int ClearDocument();

    // When the reader lets go of the document of an item that held this much
    // (its text twice and what the checks counted for its parse, see
    // COlmXmlDocument::CountedBytes), after ClearDocument, a failed parse or
    // ParseItemXmlChildren, the heaps give their free memory back: each
    // thread's heap would keep what the largest item it parsed left, so that
    // threads reading large items one after another would hold about one
    // such item each.
    static constexpr std::uint64_t kGiveBackAfterBytes = std::uint64_t{32} << 20;

    // Fill their record from element's children, moving the texts out of
    // the element (it keeps empty ones); 1, or 0 when a failure stopped the
    // read (the record keeps what was read and is released as usual). A
    // null element gives 0.
    int ReadMessageElements(TiXmlElement* element);    // m_message, mail table (a mail file's root)
    int ReadNoteElements(TiXmlElement* element);       // m_message, one note
    int ReadContactElements(TiXmlElement* element);    // m_contact, one contact
    int ReadGroupElements(TiXmlElement* element);      // m_contact, one group
    int ReadCalendarElements(TiXmlElement* element);   // m_calendar, one event

    // Empty the record (every field null, 0 or empty). 1, also for null.
    static int FreeMessageRecord(MessageRecord* record);
    static int FreeContactRecord(ContactRecord* record);
    static int FreeCalendarRecord(CalendarRecord* record);

    // Writes the mail preview file: the mark FF FE, then the page of
    // reader::WritePreviewPage as UTF-16LE, piece by piece (the HTML body
    // decoded with Utf8ToCString; a mail without HTML body but with a plain
    // body gets that body HTML-escaped in a <pre> block that wraps long
    // lines; a body past reader::kPageTextMax shows its start only); a mail
    // with neither gets the mark only. An existing file is replaced. 1 when
    // written, 0 when the file cannot be created or a write fails (a partial
    // file may stay). When given, cutBodyLength gets the whole body's length
    // if the written page holds only its start, and nothing otherwise.
    static int WriteHtmlBodyFile(const std::u16string& path, const MessageRecord* record,
                                 std::optional<std::size_t>* cutBodyLength = nullptr);

    std::int32_t m_openFlag = 0;
    COlmArchiveScanner m_scanner;
    COlmXmlDocument m_document;  // the item file in hand; empty between files
    MessageRecord m_message;     // mail and note record
    ContactRecord m_contact;     // contact and contact-group record
    CalendarRecord m_calendar;   // calendar-event record

private:
    // What the item in hand holds, 0 when there is none (see kGiveBackAfterBytes).
    std::uint64_t HeldBytes() const;
    // A parse of length bytes begins.
    void Take(int length);
    // The document is empty now: gives back the heaps' free memory when the
    // items it let go of held much (see kGiveBackAfterBytes).
    void LetGo();

    std::optional<std::uint64_t> m_itemBytes;  // of the item in hand, until it is let go
    std::uint64_t m_letGoBytes = 0;            // held by items freed since the last let-go
};
