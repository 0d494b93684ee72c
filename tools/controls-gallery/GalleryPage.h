// A page of the controls gallery: one control on its own with sample data.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace gallery {

struct Page {
    QString title;
    std::function<QWidget*()> make;
};

// Pages register themselves from their own source file:
//   static gallery::Registration reg{"Folder tree", [] { return new ...; }};
std::vector<Page>& Pages();

struct Registration {
    Registration(QString title, std::function<QWidget*()> make)
    {
        Pages().push_back({std::move(title), std::move(make)});
    }
};

} // namespace gallery
