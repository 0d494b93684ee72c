// A folder tree for the tests: checks its own model, reaches the node records and the tip text, and finds click points.
#pragma once

#include "controls/CCheckTreeCtrl.h"

#include <QAbstractItemModelTester>
#include <QPoint>
#include <QRect>
#include <QWidget>

class TestTree : public CCheckTreeCtrl {
public:
    explicit TestTree(QWidget* parent = nullptr) : CCheckTreeCtrl(parent) {}
    using CCheckTreeCtrl::ProvideTipText;

    CHECKTREEDATA* Node(HTREEITEM item) const { return GetNode(item); }

    // The set-up of the "Folder List" pane.
    void SetUpAsPane()
    {
        SetImageList(FolderImages());
        Setup(true, true);
        EnableCheckPropagation(true);
        EnableItemImages(true);
        SetChecksReadOnly(false);
    }

    // Adds a folder as the scan does: insert, check, expand the parent.
    HTREEITEM AddFolder(const QString& name, HTREEITEM parent)
    {
        const int image = FolderImageIndex(name);
        HTREEITEM item = AddItem(name, image, image, parent);
        ApplyCheck(item, 1);
        ChangeExpansion(parent, TVE_EXPAND);
        return item;
    }

    // Nothing in the program disables a node; the tests do it on the record.
    void Disable(HTREEITEM item)
    {
        Node(item)->enabled = 0;
        SetItemState(item, static_cast<unsigned>(CheckImageIndex(item)) << 12, TVIS_STATEIMAGEMASK);
    }

    static int StateImageOf(HTREEITEM item) { return item->data(0, StateImageRole).toInt(); }

    // A viewport point on item's row whose hit has exactly the given flags, or (-1, -1).
    QPoint PointOn(HTREEITEM item, unsigned flags) const
    {
        const QRect row = NodeRect(item, false);
        for (int x = 0; x < viewport()->width(); ++x) {
            unsigned hit = 0;
            const QPoint pos(x, row.center().y());
            if (HitTest(pos, &hit) == item && hit == flags) {
                // The middle of the run of points with these flags.
                int end = x;
                unsigned next = hit;
                while (end + 1 < viewport()->width() &&
                       HitTest(QPoint(end + 1, pos.y()), &next) == item && next == flags)
                    ++end;
                return {(x + end) / 2, pos.y()};
            }
        }
        return {-1, -1};
    }

private:
    // Every change of the tree's model is checked as it happens.
    QAbstractItemModelTester m_modelTester{model(), QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// The first child of parent labelled exactly text, found by walking the children.
inline HTREEITEM WalkForChild(const CCheckTreeCtrl& tree, const QString& text, HTREEITEM parent)
{
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        if (tree.ItemText(item) == text) return item;
    return nullptr;
}

// The folder nodes of one entry path, as the scan adds them, one insertion at
// a time; find(label, parent) looks a child up.
template <typename Find>
void AddFolderPath(CCheckTreeCtrl& tree, const QString& name, quint64 index, Find find)
{
    HTREEITEM parent = tree.GetRootItem();
    for (const QString& token : name.split('/')) {
        if (HTREEITEM child = find(token, parent)) {
            parent = child;
            continue;
        }
        if (token.isEmpty()) continue;
        const int image = CCheckTreeCtrl::FolderImageIndex(token);
        HTREEITEM item = tree.AddItem(token, image, image, parent);
        tree.SetItemData(item, index);
        tree.ApplyCheck(item, 1);
        tree.ChangeExpansion(parent, CCheckTreeCtrl::TVE_EXPAND);
        parent = item;
    }
}

// The same with the walk for a lookup.
inline void AddFolderPath(CCheckTreeCtrl& tree, const QString& name, quint64 index)
{
    AddFolderPath(tree, name, index,
                  [&tree](const QString& text, HTREEITEM parent) { return WalkForChild(tree, text, parent); });
}
