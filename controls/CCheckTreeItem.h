// One item of the folder tree: its name, looks, data and node record in one block.
#pragma once

#include "controls/CCheckTreeCtrl.h"

#include <cstdint>

// The view's own item keeps each value it is given in a list of role and
// value pairs, some 40 bytes a value; a folder has seven. This one keeps
// them as plain fields and answers the roles from them, the label (the name
// cut to one line) made when it is asked for.
class CCheckTreeItem final : public QTreeWidgetItem {
public:
    CCheckTreeItem(const QString& name, int image, int selectedImage, int labelWidth)
        : name(name), labelWidth(labelWidth), image(static_cast<std::uint16_t>(image)),
          selectedImage(static_cast<std::uint16_t>(selectedImage))
    {
    }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    CHECKTREEDATA node;
    QString name;
    quint64 itemData = 0;
    int labelWidth;
    std::uint16_t image;
    std::uint16_t selectedImage;
    std::uint8_t stateImage = 0;
};
