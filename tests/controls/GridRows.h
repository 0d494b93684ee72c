// Rows for the item-grid tests, built the way the listing builds them.
#pragma once

#include "controls/CCorvaneGridCtrl.h"
#include "platform/qt/HandOver.h"

#include <QString>

#include <cstdint>

namespace gridtest {

inline platform::CivilTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    platform::CivilTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// A mail row: serial number, To, From, Subject and date; the locator points at entry.
inline controls::GridRow Mail(std::int64_t serial, const QString& to, const QString& from, const QString& subject,
                              controls::GridValue date = {}, std::uint64_t entry = 0)
{
    controls::GridRow row;
    row.cells[0] = {serial, 54};
    row.cells[1] = {QString("Email"), 51};
    row.cells[3].value = to;
    row.cells[4].value = from;
    row.cells[5].value = subject;
    row.cells[6].value = std::move(date);
    row.locator = RowLocator{entry, 0, ROW_MAIL};
    return row;
}

// The grid's HTML table as the export writes it, in paced hand-overs (from
// the grid's own thread or a worker's).
inline QString HtmlTable(CCorvaneGridCtrl& grid)
{
    QString html;
    ui::PacedHandOver handOver(&grid);
    grid.WriteHtmlTable(handOver, [] { return true; }, [&html](const QString& text) {
        html += text;
        return true;
    });
    return html;
}

} // namespace gridtest
