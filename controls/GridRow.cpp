// Display text of a grid cell value.
#include "controls/GridRow.h"

namespace controls {

QString GridValueText(const GridValue& value)
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString& text) const { return text; }
        QString operator()(std::int64_t number) const { return QString::number(number); }
        QString operator()(const platform::CivilTime& time) const
        {
            return QString::fromStdString(platform::FormatCivil(time, "%d/%m/%Y %H:%M:%S"));
        }
    };
    return std::visit(Visitor{}, value);
}

} // namespace controls
