#!/usr/bin/env python3
"""olm-inspect items and preview against Python's own XML parser: every item
file of the sample archive, read independently, must give the records the
item reader gives (texts with white space condensed as the reader's parser
condenses it, joined lists, dates, numbers, attachments, members)."""

import argparse
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

FAILURES = []
SPACE = re.compile(r"[ \t\n\r\v\f]+")
# The bidirectional controls, which reorder what follows them on a terminal.
BIDI_CONTROLS = "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"


def fail(where, message):
    FAILURES.append(f"{where}: {message}")


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def condensed(text):
    text = SPACE.sub(" ", text or "").strip()
    return text or None


def text_of(element, name):
    child = element.find(name)
    if child is None or len(child) > 0:
        return None
    return condensed(child.text)


def number_of(element, name):
    text = text_of(element, name)
    return int(float(text)) if text else 0


def length(text):
    return len(text.encode("utf-8")) if text is not None else 0


def joined(element, name, name_attr, address_attr):
    lst = element.find(name)
    if lst is None:
        return None
    return ",".join(c.get(name_attr, "") + "<" + c.get(address_attr, "") + ">" for c in lst).rstrip(",")


def categories(element):
    lst = element.find("OPFMessageCopyCategoryList")
    return None if lst is None else ",".join(c.get("OPFCategoryCopyName", "") for c in lst).rstrip(",")


def expect(where, record, expected):
    for key, value in expected.items():
        if record.get(key, "<missing>") != value:
            fail(where, f"{key} is {record.get(key, '<missing>')!r}, expected {value!r}")


def mail_fields(email):
    body, html = text_of(email, "OPFMessageCopyBody"), text_of(email, "OPFMessageCopyHTMLBody")
    names = [c.tag for c in email]
    to = joined(email, "OPFMessageCopyToAddresses", "OPFContactEmailAddressName", "OPFContactEmailAddressAddress")
    display = text_of(email, "OPFMessageCopyDisplayTo")
    if "OPFMessageCopyDisplayTo" in names and to is not None and \
            names.index("OPFMessageCopyDisplayTo") > names.index("OPFMessageCopyToAddresses"):
        display = None
    lst = email.find("OPFMessageCopyAttachmentList")
    attachments = None if lst is None else [
        {"name": a.get("OPFAttachmentName"), "contentType": a.get("OPFAttachmentContentType"),
         "contentId": a.get("OPFAttachmentContentID"), "url": a.get("OPFAttachmentURL")} for a in lst]
    fields = {
        "subject": text_of(email, "OPFMessageCopySubject"),
        "threadTopic": text_of(email, "OPFMessageCopyThreadTopic"),
        "body": body, "bodyLength": length(body), "htmlBody": html, "htmlBodyLength": length(html),
        "toAddresses": to, "displayTo": display,
        "attachments": attachments,
        "categoryList": categories(email),
        "inReplyTo": text_of(email, "OPFMessageCopyInReplyTo"),
        "sentTime": text_of(email, "OPFMessageCopySentTime"),
        "receivedTime": text_of(email, "OPFMessageCopyReceivedTime"),
        "modDate": text_of(email, "OPFMessageCopyModDate"),
        "isRead": number_of(email, "OPFMessageGetIsRead"),
        "priority": number_of(email, "OPFMessageGetPriority"),
        "flagStatus": number_of(email, "OPFMessageCopyGetFlagStatus"),
    }
    for key, tag in (("fromAddresses", "OPFMessageCopyFromAddresses"), ("ccAddresses", "OPFMessageCopyCCAddresses"),
                     ("bccAddresses", "OPFMessageCopyBCCAddresses")):
        fields[key] = joined(email, tag, "OPFContactEmailAddressName", "OPFContactEmailAddressAddress")
    return fields


def contact_fields(c):
    emails = [e.get("OPFContactEmailAddressAddress") for e in (c.find("OPFContactCopyEmailAddressList") or [])]
    emails += [None] * (5 - len(emails))
    first = (c.find("OPFContactCopyEmailAddressList") or [None])[0]
    picture = text_of(c, "OPFContactAddPicture")
    kids = c.find("OPFContactCopyChildren")
    return {
        "firstName": text_of(c, "OPFContactCopyFirstName"), "lastName": text_of(c, "OPFContactCopyLastName"),
        "displayName": text_of(c, "OPFContactCopyDisplayName"),
        "businessCity": text_of(c, "OPFContactCopyBusinessCity"),
        "businessStreetAddress": text_of(c, "OPFContactCopyBusinessStreetAddress"),
        "homeStreetAddress": text_of(c, "OPFContactCopyHomeStreetAddress"),
        "businessDepartment": text_of(c, "OPFContactCopyBusinessDepartment"),
        "birthday": text_of(c, "OPFContactCopyBirthday"), "anniversary": text_of(c, "OPFContactCopyAnniversary"),
        "emailAddress1": emails[0] if first is not None and first.get("OPFContactEmailAddressIsDefault") == "1" else None,
        "emailAddress2": emails[1], "emailAddress3": emails[2], "emailAddressWork": emails[3],
        "emailAddressHome": emails[4],
        "addPicture": picture, "addPictureLength": length(picture),
        "contactImage": number_of(c, "OPFContactCopyContactImage"),
        "children": condensed(kids[0].text) if kids is not None and len(kids) else None,
        "categoryList": categories(c),
        "notesPlainLength": length(text_of(c, "OPFContactCopyNotesPlain")),
        "notesLength": length(text_of(c, "OPFContactCopyNotes")),
        "groupName": None, "members": None,
    }


def group_fields(g):
    lst = g.find("OPFGroupCopyMemberList")
    members = None if lst is None else [
        {"name": m.get("OPFContactEmailAddressName", ""),
         "type": "SMTP" if m.get("OPFContactEmailAddressType") is not None and
         int(float(m.get("OPFContactEmailAddressType") or 0)) == 0 else "",
         "address": m.get("OPFContactEmailAddressAddress", "")} for m in lst]
    return {"groupName": text_of(g, "OPFGroupCopyDisplayName"), "modDate": text_of(g, "OPFGroupCopyDueDateTime"),
            "members": members, "notesPlain": text_of(g, "OPFGroupCopyNotesPlain"),
            "notesLength": length(text_of(g, "OPFGroupCopyNotes")), "displayName": None}


def event_fields(e):
    rec = e.find("OPFCalendarEventCopyRecurrence")
    pattern = rec.find("OPFRecurrencePattern") if rec is not None else None
    none = ET.Element("none")
    rec = rec if rec is not None else none
    pattern = pattern if pattern is not None else none
    return {
        "summary": text_of(e, "OPFCalendarEventCopySummary"), "location": text_of(e, "OPFCalendarEventCopyLocation"),
        "startTime": text_of(e, "OPFCalendarEventCopyStartTime"), "endTime": text_of(e, "OPFCalendarEventCopyEndTime"),
        "attendeeList": joined(e, "OPFCalendarEventCopyAttendeeList", "OPFCalendarAttendeeName",
                               "OPFCalendarAttendeeAddress"),
        "descriptionPlainLength": length(text_of(e, "OPFCalendarEventCopyDescriptionPlain")),
        "timeZone": text_of(e, "OPFCalendarEventCopyTimeZone"),
        "reminderDelta": number_of(e, "OPFCalendarEventCopyReminderDelta"),
        "isRecurring": number_of(e, "OPFCalendarEventIsRecurring"),
        "startDate": text_of(rec, "OPFRecurrenceCopyStartDate"), "endDate": text_of(rec, "OPFRecurrenceCopyEndDate"),
        "occurenceCount": number_of(rec, "OPFRecurrenceGetOccurenceCount"),
        "isNoEnd": number_of(rec, "OPFRecurrenceIsNoEnd"), "isNumbered": number_of(rec, "OPFRecurrenceIsNumbered"),
        "patternType": text_of(pattern, "OPFRecurrencePatternType"),
        "patternInterval": number_of(pattern, "OPFRecurrencePatternInterval"),
        "patternWeek": number_of(pattern, "OPFRecurrencePatternWeek"),
    }


def note_fields(n):
    body, html = text_of(n, "OPFNoteCopyNonHTMLText"), text_of(n, "OPFNoteCopyText")
    return {"subject": text_of(n, "OPFNoteCopyTitle"), "body": body, "bodyLength": length(body),
            "htmlBodyLength": length(html), "creationDate": text_of(n, "OPFNoteCopyCreationDate"),
            "attachments": None}


COLLECTIONS = (("Contacts.xml", contact_fields), ("Groups.xml", group_fields), ("Calendar.xml", event_fields),
               ("Notes.xml", note_fields))


def check_preview(inspect, archive, index, email, work):
    out = os.path.join(work, "preview.html")
    done = run([inspect, "preview", archive, str(index), out])
    if done.returncode != 0:
        fail(f"preview {index}", f"exit {done.returncode}: {done.stderr!r}")
        return
    data = open(out, "rb").read()
    html, body = text_of(email, "OPFMessageCopyHTMLBody"), text_of(email, "OPFMessageCopyBody")
    if html is not None:
        want = html
    elif body is not None:
        escaped = body.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        want = '<pre style="white-space: pre-wrap; overflow-wrap: anywhere;">' + escaped + "</pre>"
    else:
        want = ""
    if data != b"\xff\xfe" + want.encode("utf-16-le"):
        fail(f"preview {index}", "the file differs from the body")


def hostile_texts(inspect, work):
    """A mail whose texts hold terminal controls (C0, DEL, C1, bidirectional): items prints
    them escaped, so its output holds no control byte but the line ends, and
    the JSON still gives the texts back as they are, however long."""
    subject = "a\x1b]52;c;aGk=\x07 b\x1b[2J\x1b[H c\u009b2J d\x7f\x08 \"q\" \\ e " + BIDI_CONTROLS
    # Long enough to be escaped in several pieces, with sequences of every length across their seams.
    subject += "\u00e9\u20ac\U0001d11e\u009b\u202e" * 30000
    name, address = "N\u0085\x1b]0;t\x07 \u202egnp.exe", "x\x1b[8m@example.com"
    xml = ("<emails><email><OPFMessageCopySubject>" + subject.replace("&", "&amp;") + "</OPFMessageCopySubject>"
           "<OPFMessageCopyFromAddresses><emailAddress OPFContactEmailAddressName=\"" + name +
           "\" OPFContactEmailAddressAddress=\"" + address + "\"/></OPFMessageCopyFromAddresses>"
           "</email></emails>")
    path = os.path.join(work, "hostile-texts.olm")
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("Local/com.microsoft.__Messages/Inbox/message_00000.xml", xml.encode("utf-8"))
    items = run([inspect, "items", path, "0"])
    out = items.stdout
    controls = [b for b in out if (b < 0x20 and b != 0x0A) or b == 0x7F]
    controls += [c for c in out.decode("utf-8") if 0x80 <= ord(c) <= 0x9F or c in BIDI_CONTROLS]
    if items.returncode != 0 or controls or out.count(b"\n") != 1 or b"\\u202e" not in out:
        fail("hostile-texts.olm", f"items exited {items.returncode}, printed controls {controls!r}")
        return
    expect("hostile-texts.olm", json.loads(out), {"subject": subject, "fromAddresses": f"{name}<{address}>"})


def contact(name):
    return f"<contact><OPFContactCopyFirstName>{name}</OPFContactCopyFirstName></contact>"


def partly_read(inspect, work):
    """Files read in part, each with the records items prints (None for an
    empty one) and what it says on standard error, with exit 1: a contact
    nested past the reader's bound, damage where the parser meets it whatever
    follows, and elements after the root's end. A mail, or a collection whose
    root is past the bound, is too large to read in the same words."""
    deep = "<contact><x>" + "<d>" * 300 + "</d>" * 300 + "</x></contact>"
    crowded = "<contact" + "".join(f" a{i}=''" for i in range(129)) + "/>"
    five = "".join(deep if i == 3 else contact(f"Name {i}") for i in range(1, 6))
    three = "".join(contact(f"Name {i}") for i in range(1, 4))
    extra = "<contact><OPFContactCopyFirstName>x</OPFContactCopyFirstName></OPFContactCopyFirstName></contact>"
    missing = "<contact><OPFContactCopyFirstName>x</contact>"
    contacts = "Local/Address Book/Contacts.xml"
    mail = "Local/com.microsoft.__Messages/Inbox/message_00000.xml"
    names = [f"Name {i}" for i in (1, 2, 3)]
    cases = [
        ("past the bound and damaged", contacts, f"<contacts>{five}<contact><broken></contacts>",
         ["Name 1", "Name 2", None, "Name 4", "Name 5"],
         "item 3 was too large to read; damaged after item 5, the rest was not read."),
        ("an end tag too many", contacts, f"<contacts>{three}{extra}{crowded}{three}</contacts>", names,
         "damaged after item 3, the rest was not read."),
        ("an end tag missing", contacts, f"<contacts>{three}{missing}{deep}{three}</contacts>", names,
         "damaged after item 3, the rest was not read."),
        ("an element after the root", contacts, f"<contacts>{three}</contacts>{crowded}", names,
         "the rest after item 3 was not read."),
        ("two roots", contacts, f"<contacts>{three}</contacts><contacts>{three}</contacts>", names,
         "the rest after item 3 was not read."),
        ("a mail past the bound", mail, "<emails><email>" + "<d>" * 300 + "</d>" * 300 + "</email></emails>", [],
         "the item was too large to read."),
        ("a root past the bound", contacts, crowded.replace("/>", f">{three}</contact>"), [],
         "the item was too large to read."),
    ]
    for what, entry, xml, firsts_wanted, wanted in cases:
        path = os.path.join(work, "partly-read.olm")
        with zipfile.ZipFile(path, "w") as z:
            z.writestr(entry, xml)
        items = run([inspect, "items", path, "0"])
        records = [json.loads(line) for line in items.stdout.decode("utf-8").splitlines()]
        firsts = [r.get("firstName") for r in records]
        said = items.stderr.decode()
        if items.returncode != 1 or firsts != firsts_wanted or said != f"olm-inspect: entry 0: {wanted}\n":
            fail(f"partly read, {what}", f"items exited {items.returncode}, printed {firsts!r}, said {said!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    archive = os.path.join(args.work, "Sample.olm")
    subprocess.run([args.make_sample, "--out", archive, "--mails", "60"], check=True)

    listed = run([args.inspect, "list", archive]).stdout.decode("utf-8").splitlines()
    seen = {"mail": 0, "plain-only mail": 0, "attachments": 0}
    for row in listed:
        index, _, _, _, name = row.split("\t", 4)
        if not name.endswith(".xml") or name in ("Categories.xml",) or name.endswith("Tasks.xml"):
            continue
        items = run([args.inspect, "items", archive, index])
        if items.returncode != 0:
            fail(name, f"items exited {items.returncode}: {items.stderr!r}")
            continue
        records = [json.loads(line) for line in items.stdout.decode("utf-8").splitlines()]
        root = ET.fromstring(run([args.inspect, "cat", archive, index]).stdout)
        kind = next(((n, f) for n, f in COLLECTIONS if n in name[1:]), None)
        if kind is None:
            email = root.find("email")
            if len(records) != 1:
                fail(name, f"{len(records)} records for one mail")
                continue
            expect(name, records[0], mail_fields(email))
            seen["mail"] += 1
            seen["plain-only mail"] += email.find("OPFMessageCopyHTMLBody") is None
            seen["attachments"] += email.find("OPFMessageCopyAttachmentList") is not None
            if seen["mail"] % 10 == 1 or email.find("OPFMessageCopyHTMLBody") is None:
                check_preview(args.inspect, archive, index, email, args.work)
            continue
        if len(records) != len(root):
            fail(name, f"{len(records)} records for {len(root)} elements")
            continue
        seen[kind[0]] = len(records)
        for i, (record, element) in enumerate(zip(records, root)):
            expect(f"{name} #{i + 1}", record, kind[1](element))

    for what in ("mail", "plain-only mail", "attachments", "Contacts.xml", "Groups.xml", "Calendar.xml", "Notes.xml"):
        if not seen.get(what):
            fail("Sample.olm", f"no {what} was checked")

    hostile_texts(args.inspect, args.work)
    partly_read(args.inspect, args.work)

    # An entry that is no XML, and one past the list: exit 1, one line on standard error.
    blob = next(r.split("\t")[0] for r in listed if "__Attachments/" in r and not r.endswith("/"))
    for index in (blob, str(len(listed))):
        bad = run([args.inspect, "items", archive, index])
        if bad.returncode != 1 or bad.stderr.decode().count("\n") != 1:
            fail(f"items {index}", f"exit {bad.returncode}, {bad.stderr!r}")
    for line in FAILURES:
        print(line, file=sys.stderr)
    print(f"checked {seen}; {len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
