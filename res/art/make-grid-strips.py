#!/usr/bin/env python3
"""Writes the item grid's two image strips as SVG: grid-cells.svg (59 cells of
16x16, the cell image list) and grid-header.svg (4 cells of 12x13, the column
header images). Run from anywhere; it writes into res/images/."""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")

INK = "#3b4a5e"      # outlines
BLUE = "#2f74d0"
BLUE_LIGHT = "#dce8fa"
BLUE_MID = "#8db5ea"
RED = "#d64541"
GREEN = "#2e9e5b"
YELLOW = "#f2b233"
ORANGE = "#e8843a"
PURPLE = "#7a5ac8"
GREY = "#8a96a6"
GREY_LIGHT = "#eef1f5"
PAPER = "#ffffff"


def envelope(fill=PAPER, stroke=INK, flap=None):
    flap = flap or stroke
    return (f'<rect x="1.5" y="3.5" width="13" height="9" rx="1" fill="{fill}" stroke="{stroke}"/>'
            f'<path d="M1.8 4.2 L8 9 L14.2 4.2" fill="none" stroke="{flap}" stroke-linejoin="round"/>')


def badge(content, colour):
    """A small round badge in the lower right corner."""
    return (f'<circle cx="12" cy="12" r="3.6" fill="{colour}" stroke="{PAPER}" stroke-width="1"/>' + content)


def doc(fill=PAPER, stroke=INK, extra=""):
    return (f'<path d="M3.5 1.5 H9.5 L12.5 4.5 V14.5 H3.5 Z" fill="{fill}" stroke="{stroke}" stroke-linejoin="round"/>'
            f'<path d="M9.5 1.5 V4.5 H12.5" fill="none" stroke="{stroke}" stroke-linejoin="round"/>' + extra)


def flag(colour):
    return (f'<path d="M3.5 14.5 V2" stroke="{INK}" stroke-width="1.2" stroke-linecap="round"/>'
            f'<path d="M4 2.5 H12.5 L10.5 5.5 L12.5 8.5 H4 Z" fill="{colour}"/>')


def hooked_arrow(colour):
    return (f'<path d="M4.5 14 V8.5 A4 4 0 0 1 8.5 4.5 H10.5" fill="none" stroke="{colour}" stroke-width="2.2"/>'
            f'<path d="M10 0.8 L14.6 4.5 L10 8.2 Z" fill="{colour}"/>')


def person(cx, cy, r, colour, bottom=14.5):
    def n(v):
        return f"{round(v, 2):g}"
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{colour}"/>'
            f'<path d="M{n(cx - 2 * r)} {n(bottom)} C{n(cx - 2 * r)} {n(cy + 1.6 * r)} {n(cx - r)} {n(cy + 1.3 * r)}'
            f' {n(cx)} {n(cy + 1.3 * r)} S{n(cx + 2 * r)} {n(cy + 1.6 * r)} {n(cx + 2 * r)} {n(bottom)} Z" fill="{colour}"/>')


def calendar(extra=""):
    dots = "".join(f'<rect x="{x}" y="{y}" width="2" height="2" fill="{GREY}"/>'
                   for y in (8, 11) for x in (4, 7, 10))
    return (f'<rect x="1.5" y="2.5" width="13" height="12" rx="1" fill="{PAPER}" stroke="{INK}"/>'
            f'<path d="M1.5 3.5 A1 1 0 0 1 2.5 2.5 H13.5 A1 1 0 0 1 14.5 3.5 V6 H1.5 Z" fill="{RED}"/>'
            f'<rect x="4" y="1" width="1.5" height="3" rx="0.7" fill="{INK}"/>'
            f'<rect x="10.5" y="1" width="1.5" height="3" rx="0.7" fill="{INK}"/>' + dots + extra)


def paper_clip(colour="#5b6b80", width="1.3"):
    return (f'<path d="M10.8 5 V11.2 A2.8 2.8 0 0 1 5.2 11.2 V4 A1.9 1.9 0 0 1 9 4 V10.6 A0.9 0.9 0 0 1 7.2 10.6 V5.5"'
            f' fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>')


CELLS = [
    # 0 folder
    f'<path d="M1.5 3.5 H6 L7.5 5 H14.5 V13.5 H1.5 Z" fill="{YELLOW}" stroke="#b7832a" stroke-linejoin="round"/>',
    # 1 open folder
    f'<path d="M1.5 3.5 H6 L7.5 5 H13.5 V7" fill="#f7cf73" stroke="#b7832a" stroke-linejoin="round"/>'
    f'<path d="M1.5 13.5 V3.5 M1.5 13.5 L3.5 7 H15 L13 13.5 Z" fill="{YELLOW}" stroke="#b7832a" stroke-linejoin="round"/>',
    # 2 mail
    envelope(),
    # 3 reply
    envelope() + badge(f'<path d="M13.8 13.5 V12.6 A1.4 1.4 0 0 0 12.4 11.2 H10.2 M11.6 9.8 L10.2 11.2 L11.6 12.6"'
                       f' fill="none" stroke="{PAPER}" stroke-width="1.1" stroke-linecap="round" stroke-linejoin="round"/>', PURPLE),
    # 4 forward
    envelope() + badge(f'<path d="M10.2 13.5 V12.6 A1.4 1.4 0 0 1 11.6 11.2 H13.8 M12.4 9.8 L13.8 11.2 L12.4 12.6"'
                       f' fill="none" stroke="{PAPER}" stroke-width="1.1" stroke-linecap="round" stroke-linejoin="round"/>', BLUE),
    # 5 draft
    envelope() + f'<path d="M9 14.5 L9.5 12 L14 7.5 L15.5 9 L11 13.5 Z" fill="{ORANGE}" stroke="{INK}" stroke-width="0.8" stroke-linejoin="round"/>',
    # 6 sent (paper plane)
    f'<path d="M1.5 7.5 L14.5 1.5 L11 14 L7.5 9.5 Z" fill="{BLUE_LIGHT}" stroke="{BLUE}" stroke-linejoin="round"/>'
    f'<path d="M7.5 9.5 L14.5 1.5" stroke="{BLUE}"/>',
    # 7 outbox
    f'<path d="M1.5 9.5 H5 L6 11 H10 L11 9.5 H14.5 V14.5 H1.5 Z" fill="{GREY_LIGHT}" stroke="{INK}" stroke-linejoin="round"/>'
    f'<path d="M8 8.5 V1.8 M5.2 4.5 L8 1.7 L10.8 4.5" fill="none" stroke="{GREEN}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>',
    # 8 person
    person(8, 4.8, 2.9, BLUE, 14.8),
    # 9 two people
    person(10.8, 4.6, 2.1, BLUE_MID, 12.5) + person(6, 6.2, 2.4, BLUE),
    # 10 contact card
    f'<rect x="1.5" y="2.5" width="13" height="11" rx="1.5" fill="#eaf2fd" stroke="{BLUE}"/>'
    f'<circle cx="5.5" cy="6.3" r="1.8" fill="{BLUE}"/>'
    f'<path d="M2.7 11.5 C2.7 9.6 3.9 8.7 5.5 8.7 S8.3 9.6 8.3 11.5 Z" fill="{BLUE}"/>'
    f'<path d="M9.8 6 H12.8 M9.8 8.2 H12.8 M9.8 10.4 H11.8" stroke="{GREY}" stroke-linecap="round"/>',
    # 11 address book
    f'<rect x="3.5" y="1.5" width="10" height="13" rx="1" fill="{BLUE_LIGHT}" stroke="{BLUE}"/>'
    f'<path d="M2 4.5 H5 M2 8 H5 M2 11.5 H5" stroke="{INK}" stroke-linecap="round"/>'
    + person(9.2, 5.8, 1.5, BLUE, 10.8),
    # 12 note
    f'<path d="M2.5 2.5 H13.5 V10 L10 13.5 H2.5 Z" fill="#fde58a" stroke="#c9a227" stroke-linejoin="round"/>'
    f'<path d="M10 13.5 V10 H13.5" fill="#f4cf52" stroke="#c9a227" stroke-linejoin="round"/>'
    f'<path d="M4.5 5.5 H11.5 M4.5 8 H9.5" stroke="#b08a1f" stroke-linecap="round"/>',
    # 13 task
    f'<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="{PAPER}" stroke="{INK}"/>'
    f'<path d="M5 8.2 L7.2 10.4 L11.3 5.6" fill="none" stroke="{GREEN}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>',
    # 14 journal
    f'<path d="M3.5 1.5 H12.5 V14.5 H3.5 Z" fill="{PURPLE}" stroke="#4d3887" stroke-linejoin="round"/>'
    f'<path d="M5.5 1.5 V14.5" stroke="#4d3887"/><rect x="7" y="4" width="4" height="2.5" fill="{PAPER}"/>',
    # 15..19 flags
    flag(RED), flag(ORANGE), flag(YELLOW), flag(GREEN), flag(BLUE),
    # 20 calendar
    calendar('<rect x="7" y="8" width="2" height="2" fill="%s"/>' % BLUE),
    # 21 meeting
    calendar() + badge(f'<circle cx="12" cy="10.9" r="1.1" fill="{PAPER}"/>'
                       f'<path d="M10 14.2 C10 12.9 10.9 12.3 12 12.3 S14 12.9 14 14.2 Z" fill="{PAPER}"/>', BLUE),
    # 22 reminder bell
    f'<path d="M3.5 11.5 C4.5 10.5 4.5 9 4.5 7.5 A3.5 3.5 0 0 1 11.5 7.5 C11.5 9 11.5 10.5 12.5 11.5 Z" fill="{YELLOW}" stroke="#b7832a" stroke-linejoin="round"/>'
    f'<path d="M6.5 13 A1.5 1.5 0 0 0 9.5 13" fill="none" stroke="#b7832a"/><circle cx="8" cy="3" r="1" fill="#b7832a"/>',
    # 23 recurrence
    f'<path d="M13 6.5 A5.2 5.2 0 0 0 3.6 5.2 M3 9.5 A5.2 5.2 0 0 0 12.4 10.8" fill="none" stroke="{GREEN}" stroke-width="1.6" stroke-linecap="round"/>'
    f'<path d="M13.8 3 V7 H9.8 Z M2.2 13 V9 H6.2 Z" fill="{GREEN}"/>',
    # 24 clock
    f'<circle cx="8" cy="8" r="6.5" fill="{PAPER}" stroke="{INK}"/>'
    f'<path d="M8 4 V8 L10.8 9.6" fill="none" stroke="{BLUE}" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>',
    # 25 inbox
    f'<path d="M1.5 9.5 H5 L6 11 H10 L11 9.5 H14.5 V14.5 H1.5 Z" fill="{GREY_LIGHT}" stroke="{INK}" stroke-linejoin="round"/>'
    f'<path d="M8 1.5 V8 M5.2 5.3 L8 8.1 L10.8 5.3" fill="none" stroke="{BLUE}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>',
    # 26 trash
    f'<path d="M3.5 4.5 H12.5 L11.7 14.5 H4.3 Z" fill="{GREY_LIGHT}" stroke="{INK}" stroke-linejoin="round"/>'
    f'<path d="M2 4.5 H14 M6 4.5 V2.5 H10 V4.5 M6.5 7 V12 M9.5 7 V12" fill="none" stroke="{INK}" stroke-linecap="round"/>',
    # 27 junk
    envelope() + badge(f'<path d="M10.3 13.7 L13.7 10.3" stroke="{PAPER}" stroke-width="1.3"/>', RED),
    # 28 archive box
    f'<rect x="1.5" y="2.5" width="13" height="3.5" rx="0.8" fill="#c9a26b" stroke="#7d5f34"/>'
    f'<path d="M2.5 6 V14.5 H13.5 V6" fill="#e2c18f" stroke="#7d5f34" stroke-linejoin="round"/>'
    f'<path d="M6 8.5 H10" stroke="#7d5f34" stroke-width="1.4" stroke-linecap="round"/>',
    # 29 search
    f'<circle cx="6.8" cy="6.8" r="4.3" fill="{BLUE_LIGHT}" stroke="{BLUE}" stroke-width="1.6"/>'
    f'<path d="M10 10 L14.2 14.2" stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>',
    # 30 star
    f'<path d="M8 1.5 L9.9 5.6 L14.3 6 L11 9 L12 13.5 L8 11.2 L4 13.5 L5 9 L1.7 6 L6.1 5.6 Z" fill="{YELLOW}" stroke="#b7832a" stroke-linejoin="round"/>',
    # 31 done
    f'<circle cx="8" cy="8" r="6.5" fill="{GREEN}"/>'
    f'<path d="M4.8 8.2 L7 10.4 L11.3 5.8" fill="none" stroke="{PAPER}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>',
    # 32 information
    f'<circle cx="8" cy="8" r="6.5" fill="{BLUE}"/><circle cx="8" cy="4.8" r="1.1" fill="{PAPER}"/>'
    f'<path d="M8 7.3 V11.8" stroke="{PAPER}" stroke-width="1.8" stroke-linecap="round"/>',
    # 33 warning
    f'<path d="M8 1.5 L14.8 13.8 H1.2 Z" fill="{YELLOW}" stroke="#b7832a" stroke-linejoin="round"/>'
    f'<path d="M8 5.5 V9.3" stroke="{INK}" stroke-width="1.6" stroke-linecap="round"/><circle cx="8" cy="11.6" r="0.95" fill="{INK}"/>',
    # 34 error
    f'<circle cx="8" cy="8" r="6.5" fill="{RED}"/>'
    f'<path d="M5.5 5.5 L10.5 10.5 M10.5 5.5 L5.5 10.5" stroke="{PAPER}" stroke-width="1.7" stroke-linecap="round"/>',
    # 35 lock
    f'<path d="M5 7 V5 A3 3 0 0 1 11 5 V7" fill="none" stroke="{INK}" stroke-width="1.4"/>'
    f'<rect x="3.5" y="7" width="9" height="7.5" rx="1.2" fill="{YELLOW}" stroke="#b7832a"/>'
    f'<circle cx="8" cy="10.5" r="1.1" fill="#7d5f1f"/>',
    # 36 key
    f'<circle cx="5" cy="8" r="3.2" fill="none" stroke="#b7832a" stroke-width="1.8"/>'
    f'<path d="M8 8 H14.5 M12.5 8 V10.5 M10.5 8 V10" stroke="#b7832a" stroke-width="1.6" stroke-linecap="round"/>',
    # 37 shield
    f'<path d="M8 1.5 L13.5 3.5 V8 C13.5 11 11 13.5 8 14.7 C5 13.5 2.5 11 2.5 8 V3.5 Z" fill="{BLUE_LIGHT}" stroke="{BLUE}" stroke-linejoin="round"/>'
    f'<path d="M5.5 8 L7.3 9.8 L10.7 6.2" fill="none" stroke="{BLUE}" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>',
    # 38 link
    f'<path d="M7 9 L9 7 M6.2 6.3 L4.6 7.9 A2.3 2.3 0 0 0 7.9 11.2 L9.5 9.6 M9.8 9.7 L11.4 8.1 A2.3 2.3 0 0 0 8.1 4.8 L6.5 6.4"'
    f' fill="none" stroke="{BLUE}" stroke-width="1.5" stroke-linecap="round"/>',
    # 39 globe
    f'<circle cx="8" cy="8" r="6.5" fill="{BLUE_LIGHT}" stroke="{BLUE}"/>'
    f'<path d="M1.5 8 H14.5 M8 1.5 C5.5 4 5.5 12 8 14.5 M8 1.5 C10.5 4 10.5 12 8 14.5" fill="none" stroke="{BLUE}"/>',
    # 40 phone
    f'<path d="M4 1.8 L6.2 1.5 L7.3 5 L5.6 6.2 C6.3 8 8 9.7 9.8 10.4 L11 8.7 L14.5 9.8 L14.2 12 C13.8 13.6 12 14.5 10 14 C6 13 3 10 2 6 C1.5 4 2.4 2.2 4 1.8 Z" fill="{GREEN}"/>',
    # 41 home
    f'<path d="M1.5 8 L8 2 L14.5 8" fill="none" stroke="{INK}" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>'
    f'<path d="M3.5 7 V14.5 H12.5 V7" fill="{BLUE_LIGHT}" stroke="{INK}" stroke-linejoin="round"/>'
    f'<rect x="6.5" y="10" width="3" height="4.5" fill="{BLUE}"/>',
    # 42 briefcase
    f'<path d="M6 4.5 V3 H10 V4.5" fill="none" stroke="#7d5f34" stroke-width="1.2"/>'
    f'<rect x="1.5" y="4.5" width="13" height="9.5" rx="1.2" fill="#c9925a" stroke="#7d5f34"/>'
    f'<path d="M1.5 8.5 H14.5" stroke="#7d5f34"/>',
    # 43 picture
    f'<rect x="1.5" y="2.5" width="13" height="11" rx="1" fill="#eaf2fd" stroke="{INK}"/>'
    f'<path d="M2 13 L6 8 L9 11 L11 9 L14 13 Z" fill="{GREEN}"/><circle cx="11" cy="5.5" r="1.4" fill="{YELLOW}"/>',
    # 44 document
    doc(),
    # 45 text document
    doc(extra=f'<path d="M5.5 7 H10.5 M5.5 9 H10.5 M5.5 11 H9" stroke="{GREY}" stroke-linecap="round"/>'),
    # 46 compressed
    doc(extra=f'<path d="M7.5 2 V3 M8.5 3.5 V4.5 M7.5 5 V6 M8.5 6.5 V7.5" stroke="{INK}"/>'
              f'<rect x="6.8" y="8.5" width="2.4" height="3" rx="0.5" fill="{GREY}"/>'),
    # 47 audio
    doc(extra=f'<path d="M7 11.5 V6.5 L10.5 5.5 V10.5" fill="none" stroke="{PURPLE}" stroke-width="1.2"/>'
              f'<circle cx="6.2" cy="11.6" r="1.2" fill="{PURPLE}"/><circle cx="9.7" cy="10.6" r="1.2" fill="{PURPLE}"/>'),
    # 48 video
    doc(extra=f'<path d="M6.5 6.5 L10.5 9 L6.5 11.5 Z" fill="{RED}"/>'),
    # 49 html
    doc(extra=f'<path d="M6.8 7 L5 9 L6.8 11 M9.2 7 L11 9 L9.2 11" fill="none" stroke="{BLUE}" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round"/>'),
    # 50 category tag
    f'<path d="M1.5 2.5 V7.5 L8.5 14.5 L14.5 8.5 L7.5 1.5 H2.5 Z" fill="{PURPLE}" stroke="#4d3887" stroke-linejoin="round"/>'
    f'<circle cx="4.5" cy="4.5" r="1.2" fill="{PAPER}"/>',
    # 51 closed envelope: unread
    envelope(fill=BLUE_LIGHT, stroke=BLUE),
    # 52 open envelope: read
    f'<path d="M1.5 7 L8 2.5 L14.5 7 V13.5 H1.5 Z" fill="#e6eaf0" stroke="#6b7a90" stroke-linejoin="round"/>'
    f'<rect x="4" y="4" width="8" height="6" fill="{PAPER}" stroke="#9aa6b6"/>'
    f'<path d="M1.5 7 L8 11.2 L14.5 7 V13.5 H1.5 Z" fill="#d5dbe4" stroke="#6b7a90" stroke-linejoin="round"/>',
    # 53 red hooked arrow
    hooked_arrow(RED),
    # 54 blue downward arrow
    f'<path d="M8 2 V9.5" stroke="#4c8be0" stroke-width="2.2" stroke-linecap="round"/>'
    f'<path d="M3.8 8.5 L8 13.8 L12.2 8.5 Z" fill="#4c8be0"/>',
    # 55 importance
    f'<rect x="6.6" y="1.5" width="2.8" height="9" rx="1.4" fill="{RED}"/><circle cx="8" cy="13.2" r="1.5" fill="{RED}"/>',
    # 56 paper clip
    paper_clip(),
    # 57 pin
    f'<path d="M9.5 1.5 L14.5 6.5 L12.8 7 L10.3 9.5 L10.5 12.3 L3.7 5.5 L6.5 5.7 L9 3.2 Z" fill="{RED}" stroke="#8f2622" stroke-linejoin="round"/>'
    f'<path d="M6.8 9.2 L2 14" stroke="{INK}" stroke-width="1.3" stroke-linecap="round"/>',
    # 58 blue hooked arrow
    hooked_arrow(BLUE),
]

HEADER = [
    # 0 item type: envelope
    f'<rect x="1.5" y="3.5" width="9" height="6.5" rx="0.8" fill="{PAPER}" stroke="{INK}"/>'
    f'<path d="M1.8 4 L6 7.2 L10.2 4" fill="none" stroke="{INK}" stroke-linejoin="round"/>',
    # 1 importance
    f'<rect x="5" y="1.5" width="2" height="7" rx="1" fill="{RED}"/><circle cx="6" cy="10.8" r="1.1" fill="{RED}"/>',
    # 2 attachment
    f'<path d="M8.2 4 V8.8 A2.2 2.2 0 0 1 3.8 8.8 V3.2 A1.5 1.5 0 0 1 6.8 3.2 V8.3 A0.7 0.7 0 0 1 5.4 8.3 V4.5"'
    f' fill="none" stroke="{INK}" stroke-width="1.1" stroke-linecap="round" stroke-linejoin="round"/>',
    # 3 flag
    f'<path d="M2.5 12 V1.8" stroke="{INK}" stroke-linecap="round"/><path d="M3 2.2 H10 L8.4 4.7 L10 7.2 H3 Z" fill="{RED}"/>',
]


def write_strip(name, cells, width, height, title):
    assert all(cells)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width * len(cells)}" height="{height}"'
             f' viewBox="0 0 {width * len(cells)} {height}">',
             f'<title>{title}</title>']
    for index, body in enumerate(cells):
        parts.append(f'<g id="i{index}" transform="translate({index * width} 0)">{body}</g>')
    parts.append('</svg>')
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as out:
        out.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    assert len(CELLS) == 59, len(CELLS)
    assert len(HEADER) == 4
    write_strip("grid-cells.svg", CELLS, 16, 16, "Lumeris item grid cell images, 59 cells of 16x16")
    write_strip("grid-header.svg", HEADER, 12, 13, "Lumeris item grid header images, 4 cells of 12x13")
