// Gallery page: the item grid with a few hundred rows of every item kind.
#include "GalleryPage.h"

#include "controls/CCorvaneGridCtrl.h"
#include "controls/PlainTip.h"

#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <cstdint>

namespace {

using controls::GridRow;

// A small fixed-seed generator, so the page looks the same every time.
struct Dice {
    // Fixed seed: each run draws the same sequence, so the rows come out the same as long as the
    // order of dice calls below stays as it is.
    std::uint32_t state = 20240611u;
    int operator()(int n)
    {
        // One linear congruential step; the multiply and add wrap modulo 2^32 as unsigned
        // arithmetic does.
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped before the modulo; n must be positive, and for n = 20 the
        // result is 0 to 19.
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    }
};

constexpr std::array kPeople = {
    "Ada Lindqvist <ada.lindqvist@northwind.example>", "Bruno Okafor <bruno@okafor-design.example>",
    "Chiara Benedetti <c.benedetti@studio-luce.example>", "Dmitri Volkov <dvolkov@harbor.example>",
    "Elif Şahin <elif.sahin@kuzey.example>", "Farah Haddad <farah@haddad-legal.example>",
    "Günter Maas <g.maas@werkhof.example>", "Hana Kobayashi <hana.k@sakura-labs.example>",
    "Isabel Ortega <isabel.ortega@finca.example>", "Jonas Berg <jonas.berg@fjord.example>"};
constexpr std::array kSubjects = {
    "Quarterly figures for review", "Re: Venue for the spring workshop", "Invoice 2231 – March",
    "Fwd: Updated floor plan", "Lunch on Thursday?", "Draft contract, second round",
    "Your order has shipped", "Minutes of the board meeting", "Holiday schedule", "Re: Re: Server move window",
    "Photos from the site visit", "Reminder: timesheets due Friday", "Welcome aboard!", "Budget <draft> & notes"};
constexpr std::array kContacts = {"Amelia Hart", "Benoît Lefèvre", "Carmen Ruiz", "Deniz Aydın", "Emeka Obi",
                                  "Freya Nilsen", "Gabriel Costa", "Helga Brandt"};
constexpr std::array kGroups = {"Project Lighthouse", "Family", "Book club", "Suppliers"};
constexpr std::array kEvents = {"Dentist", "Team stand-up", "Flight to Lisbon", "Quarterly review",
                                "Anniversary dinner", "Parent-teacher meeting"};
constexpr std::array kNotes = {"Packing list", "Ideas for the newsletter", "Wi-Fi password at the cabin",
                               "Gift ideas", "Recipe: lentil soup"};

template <typename Array>
QString Pick(Dice& dice, const Array& values)
{
    // Draws an index below the array's size and converts that C string from UTF-8.
    return QString::fromUtf8(values[static_cast<std::size_t>(dice(static_cast<int>(values.size())))]);
}

platform::CivilTime RandomTime(Dice& dice)
{
    platform::CivilTime t;
    // Years fall from 2016 to 2023, and days stop at 28, so every month gives a valid date.
    t.year = 2016 + dice(8);
    t.month = 1 + dice(12);
    t.day = 1 + dice(28);
    t.hour = dice(24);
    t.minute = dice(60);
    t.second = dice(60);
    return t;
}

GridRow MakeRow(Dice& dice, int serial)
{
    GridRow row;
    auto& c = row.cells;
    c[0].value = std::int64_t{serial};
    // Of the 20 values, 0 to 12 make mail and 19 a note, 13 to 15 a contact, 16 a group, and 17
    // and 18 an appointment.
    const int kind = dice(20);
    if (kind < 13 || kind == 19) {  // mail, or a note
        const bool note = kind == 19;
        const int priority = 1 + dice(5);
        // priority runs 1 to 5; 4 and 2 each have their own image, and the other three share one.
        c[0].image = priority == 4 ? 58 : (priority == 2 ? 53 : 54);
        const bool read = dice(3) != 0;
        c[1] = {QString("Email"), read ? 52 : 51};
        if (!note) {
            if (dice(4) == 0) c[2] = {QString("Yes"), 56};
            c[3].value = Pick(dice, kPeople);
            c[4].value = Pick(dice, kPeople);
            c[5].value = Pick(dice, kSubjects);
            row.locator.kind = ROW_MAIL;
        } else {
            c[5].value = Pick(dice, kNotes);
            row.locator.kind = ROW_NOTE;
            row.locator.ordinal = 1 + static_cast<std::uint32_t>(dice(5));
        }
        c[6].value = RandomTime(dice);
    } else {
        c[0].image = 58;
        if (kind < 16) {
            c[1] = {QString("Contact"), 10};
            if (dice(3) == 0) c[2] = {QString("Yes"), 56};
            c[5].value = Pick(dice, kContacts);
            row.locator.kind = ROW_CONTACT_OR_EVENT;
        } else if (kind < 17) {
            c[1] = {QString("Email"), 9};
            c[5].value = Pick(dice, kGroups);
            row.locator.kind = ROW_GROUP;
        } else {
            c[1] = {QString("IPM.Appointment"), 20};
            c[5].value = Pick(dice, kEvents);
            row.locator.kind = ROW_CONTACT_OR_EVENT;
        }
        // Short-circuit: dice(6) is drawn only for kind 18, and RandomTime only when the row keeps
        // a real date, so about one kind-18 row in six shows the invalid text; reordering this
        // shifts every later row.
        c[6].value = kind == 18 && dice(6) == 0 ? controls::GridValue(QString("Invalid DateTime"))
                                                : controls::GridValue(RandomTime(dice));
        row.locator.ordinal = 1 + static_cast<std::uint32_t>(dice(40));
    }
    // Serial 1 gets entry index 101, and serial 320 gets 420.
    row.locator.entryIndex = static_cast<std::uint64_t>(100 + serial);
    return row;
}

QWidget* MakePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* grid = new CCorvaneGridCtrl(page);
    auto* status = controls::AsPlainText(new QLabel("Click a row: the grid reports its id.", page));
    layout->addWidget(grid, 1);
    layout->addWidget(status);

    Dice dice;
    std::vector<GridRow> rows;
    // Rows get serials 1 to 320, built in order from one Dice, so the page is the same on every
    // run.
    for (int serial = 1; serial <= 320; ++serial) rows.push_back(MakeRow(dice, serial));
    grid->AddRows(std::move(rows));

    // Writes the row id with its item-type and subject cell text to the status label.
    auto report = [grid, status](const char* what, int id) {
        status->setText(QString("%1 row id %2: %3, \"%4\"")
                            .arg(QString::fromLatin1(what), QString::number(id),
                                 grid->GetCellText(id, CCorvaneGridCtrl::ColItemType),
                                 grid->GetCellText(id, CCorvaneGridCtrl::ColSubject)));
    };
    // With status as context, these connections end when the label is destroyed.
    QObject::connect(grid, &CCorvaneGridCtrl::itemClicked, status, [report](int id) { report("Clicked", id); });
    QObject::connect(grid, &CCorvaneGridCtrl::itemRClicked, status,
                     [report](int id) { report("Right-clicked", id); });
    return page;
}

// Registers the page during static initialization through gallery::Pages().
const gallery::Registration reg{"Item grid", MakePage};

} // namespace
