// Gallery page: the flat image button as the dialogs use it.
#include "GalleryPage.h"

#include "controls/CImageButton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One factory for the search buttons here, so they share the icon, the darker normal look, the
// tooltip and their own background instead of the parent's.
CImageButton* MakeSearchButton(QWidget* parent)
{
    auto* button = new CImageButton(parent);
    button->AssignIcons(":/images/app-search.svg", CImageButton::NormalIcon::Darker);
    button->AssignTooltip("Search file(s)...", true);
    button->UseParentBackground(false);
    return button;
}

QWidget* MakePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;

    auto* pathRow = new QHBoxLayout;
    auto* path = new QLineEdit("/home/ada/Archives/Outlook for Mac Archive.olm", page);
    path->setAccessibleName("Archive path");
    pathRow->addWidget(path, 1);
    pathRow->addWidget(MakeSearchButton(page));
    form->addRow("OLM file:", pathRow);

    auto* states = new QHBoxLayout;
    // The same button in four states side by side; only the grey copy is built by hand, with the
    // Gray normal icon.
    auto* normal = MakeSearchButton(page);
    auto* gray = new CImageButton(page);
    gray->AssignIcons(":/images/app-search.svg", CImageButton::NormalIcon::Gray);
    gray->AssignTooltip("Grey at rest", true);
    auto* disabled = MakeSearchButton(page);
    disabled->setEnabled(false);
    auto* pressed = MakeSearchButton(page);
    // setDown keeps it drawn pressed with no click or release.
    pressed->setDown(true);
    // Each pointer is cast to QWidget* so the braced list has one element type and deduces a
    // std::initializer_list.
    for (QWidget* w : {static_cast<QWidget*>(normal), static_cast<QWidget*>(gray), static_cast<QWidget*>(disabled),
                       static_cast<QWidget*>(pressed)})
        states->addWidget(w);
    states->addStretch(1);
    form->addRow("At rest, grey copy, disabled, pressed:", states);

    layout->addLayout(form);
    layout->addWidget(new QLabel("Hover a button: a raised edge and the full-colour icon. Press it: a sunken edge, "
                                 "the icon one pixel lower and further right.",
                                 page));
    layout->addStretch(1);
    return page;
}

// Registers the page during static initialization, as the other gallery pages do.
const gallery::Registration reg{"Image button", MakePage};

} // namespace
