// The folder tree's drawing: colours, item images, the check-box strip and the rows.
#include "controls/CCheckTreeCtrl.h"

#include "controls/CCheckTreeBatch.h"
#include "controls/FocusFrame.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <array>

namespace {

// One slot of the check-box strip.
struct CheckSlot {
    // Cell number in the strip: BuildCheckStateImages draws the box at x = slot * size, and
    // PaintItem later cuts out the cell whose number StateImage returns.
    int slot;
    Qt::CheckState state;
    bool enabled;
    // Only the themed pass uses this, where it adds the hover and focus flags; DrawClassicBox is
    // not given it.
    bool hot;
};

// Slots 0, 4, 8, 12 and 16 stay empty; 9 to 11 are the hot look, 13 to 15 repeat 5 to 7.
constexpr std::array<CheckSlot, 12> kCheckSlots{{
    {1, Qt::Unchecked, true, false},
    {2, Qt::Checked, true, false},
    {3, Qt::PartiallyChecked, true, false},
    {5, Qt::Unchecked, false, false},
    {6, Qt::Checked, false, false},
    {7, Qt::PartiallyChecked, false, false},
    {9, Qt::Unchecked, true, true},
    {10, Qt::Checked, true, true},
    {11, Qt::PartiallyChecked, true, true},
    {13, Qt::Unchecked, false, false},
    {14, Qt::Checked, false, false},
    {15, Qt::PartiallyChecked, false, false},
}};

// The classic flat check box: a one-pixel frame, a check mark or, for mixed, a
// filled square; disabled boxes in the greyed colours. Hot looks like normal.
void DrawClassicBox(QPainter& p, const QRect& box, Qt::CheckState state, bool enabled,
                    const QPalette& palette)
{
    // Enabled boxes take the active window-text frame on the base colour. Disabled boxes take the
    // disabled text colour for frame and mark on the window colour, which greys them.
    const QColor frame = enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                                 : palette.color(QPalette::Disabled, QPalette::Text);
    const QColor face = enabled ? palette.color(QPalette::Active, QPalette::Base)
                                : palette.color(QPalette::Active, QPalette::Window);
    const QColor mark = enabled ? palette.color(QPalette::Active, QPalette::Text)
                                : palette.color(QPalette::Disabled, QPalette::Text);
    p.save();
    // Antialiasing is off so the one-pixel frame and the fills land on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(box, face);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // The one-pixel pen reaches one pixel past the right and bottom of the rectangle, so the
    // shrunken rectangle keeps the frame inside box: a 14-pixel box gets a frame over exactly 14
    // pixels.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    // The mark keeps three pixels from each side: a 14 by 14 box leaves an 8 by 8 inner square.
    const QRectF inner = QRectF(box).adjusted(3, 3, -3, -3);
    if (state == Qt::Checked) {
        // Only the tick is smoothed; the frame stays crisp.
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath tick;
        tick.moveTo(inner.left(), inner.center().y());
        // The tick runs from the middle of the left edge down to 38 % of the width at the bottom,
        // then up to the top right. For an 8-pixel inner square the bend sits 3.04 pixels in.
        tick.lineTo(inner.left() + inner.width() * 0.38, inner.bottom() - 0.5);
        tick.lineTo(inner.right(), inner.top() + 0.5);
        p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else if (state == Qt::PartiallyChecked) {
        // The mixed state is a solid square set half a pixel inside the inner area.
        p.fillRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), mark);
    }
    // Restoring brings back the pen, brush and antialiasing setting before the next slot is drawn.
    p.restore();
}

// True when nothing but the background was drawn into the given part of img.
bool IsBlank(const QImage& img, const QRect& part, QRgb background)
{
    // Bottom and right are the last pixel rows of a QRect, hence the inclusive bounds. An empty
    // part runs no loop and counts as blank.
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (img.pixel(x, y) != background) return false;
    return true;
}

// Compares UTF-16 code units after folding only A to Z to lower case, so "INBOX" equals "Inbox"
// while other letters must match exactly. Strings of different length are never equal.
bool EqualsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Adding 32 moves an upper-case ASCII letter onto its lower-case form, for example 'A'
        // onto 'a'.
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Items keep image indexes under ImageRole and SelectedImageRole that point into this list.
// PaintItem skips any index outside it.
void CCheckTreeCtrl::SetImageList(const QList<QIcon>& images)
{
    m_imageList = images;
    viewport()->update();
}

// Icon i is the picture for image index i, so the order of the names decides which picture each
// index shows.
QList<QIcon> CCheckTreeCtrl::FolderImages()
{
    static const std::array<const char*, kFolderImageCount> names{
        "tree-00-archive", "tree-01-calendar", "tree-02-drafts",  "tree-03-inbox",
        "tree-04-journal", "tree-05-notes",    "tree-06-outbox",  "tree-07-sent",
        "tree-08-tasks",   "tree-09-open",     "tree-10-folder",  "tree-11-contacts",
        "tree-12-account", "tree-13-mailbox",  "tree-14-junk",    "tree-15-search",
        "tree-16-deleted", "tree-17-rss",
    };
    QList<QIcon> icons;
    icons.reserve(kFolderImageCount);
    for (const char* name : names)
        icons.append(QIcon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(name))));
    return icons;
}

// Finds the picture for a well-known folder name through a case-insensitive ASCII match against a
// fixed table; the first matching row wins. Several search-style names share kImageSearch. Any
// other name, such as "Sent", gets kImageFolder, while "sent items" gets kImageSent.
int CCheckTreeCtrl::FolderImageIndex(QStringView name)
{
    struct Row {
        const char16_t* name;
        int image;
    };
    static constexpr Row rows[] = {
        {u"Junk E-mail", kImageJunk},    {u"Inbox", kImageInbox},
        {u"Outbox", kImageOutbox},       {u"RSS Feeds", kImageRss},
        {u"Sent Items", kImageSent},     {u"Drafts", kImageDrafts},
        {u"Deleted Items", kImageDeleted}, {u"Large Mail", kImageSearch},
        {u"Unread Mail", kImageSearch},  {u"Categorized Mail", kImageSearch},
        {u"Search Folders", kImageSearch}, {u"Search", kImageSearch},
        {u"Calendar", kImageCalendar},   {u"Tasks", kImageTasks},
        {u"Journal", kImageJournal},     {u"Notes", kImageNotes},
        {u"Contacts", kImageContacts},   {u"Address Book", kImageContacts},
    };
    for (const Row& row : rows)
        if (EqualsAsciiNoCase(name, QStringView(row.name))) return row.image;
    return kImageFolder;
}

// Caches the palette colours that PaintItem and drawRow use, so a palette change shows only after
// this runs, as changeEvent does. Separators are drawn in the disabled text colour.
void CCheckTreeCtrl::LoadColors()
{
    const QPalette& p = palette();
    m_colorBackground = p.color(QPalette::Active, QPalette::Base);
    m_colorText = p.color(QPalette::Active, QPalette::Text);
    m_colorDisabled = p.color(QPalette::Disabled, QPalette::Text);
    m_colorHighlight = p.color(QPalette::Active, QPalette::Highlight);
    m_colorHighlightText = p.color(QPalette::Active, QPalette::HighlightedText);
    m_colorSeparator = p.color(QPalette::Disabled, QPalette::Text);
}

// ---- Drawing -------------------------------------------------------------------------------

bool CCheckTreeCtrl::BuildCheckStateImages(const QWidget* widget, const QStyle* theme,
                                           QPixmap& strip, int size, const QColor& background)
{
    // A size of zero or below returns false and leaves strip untouched.
    if (size <= 0) return false;
    // Without a widget the strip is drawn at scale 1 with the application palette.
    const qreal dpr = widget != nullptr ? widget->devicePixelRatioF() : 1.0;
    const QPalette palette = widget != nullptr ? widget->palette() : QApplication::palette();
    // The strip is kStateImageCount cells of size by size logical pixels. With the pixel ratio
    // set, painting uses logical coordinates, so at ratio 2 each cell holds 2 * size device
    // pixels.
    QPixmap pixmap(QSize(kStateImageCount * size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);

    // Each pass refills the whole strip with the background first, so a classic pass fully
    // replaces a themed one.
    const auto draw = [&](bool themed) {
        pixmap.fill(background);
        QPainter painter(&pixmap);
        for (const CheckSlot& slot : kCheckSlots) {
            // Each box sits one pixel inside its cell: size 16, slot 2 gives QRect(33, 1, 14, 14).
            const QRect box(slot.slot * size + 1, 1, size - 2, size - 2);
            if (!themed) {
                DrawClassicBox(painter, box, slot.state, slot.enabled, palette);
                continue;
            }
            QStyleOptionButton option;
            option.rect = box;
            option.palette = palette;
            // The colour group makes the style read the disabled colours for disabled slots.
            option.palette.setCurrentColorGroup(slot.enabled ? QPalette::Active : QPalette::Disabled);
            // Maps the three check states onto the style's on, no-change and off flags.
            option.state = slot.state == Qt::Checked           ? QStyle::State_On
                           : slot.state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                : QStyle::State_Off;
            if (slot.enabled) option.state |= QStyle::State_Enabled | QStyle::State_Active;
            // Hover where the style draws one, else its highlighted outline.
            if (slot.hot)
                option.state |= QStyle::State_MouseOver | QStyle::State_HasFocus |
                                QStyle::State_KeyboardFocusChange;
            // Runs only in the themed pass, which starts only when theme is not null.
            theme->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
        }
    };

    bool themed = theme != nullptr;
    if (themed) {
        draw(true);
        // A style that draws no check box gets the classic look.
        const QImage image = pixmap.toImage();
        // The cell for the enabled, unchecked box, in device pixels. Its left edge is size + size
        // * (dpr - 1) = size * dpr, so size 16 at ratio 2 gives QRect(32, 0, 32, 32). The cast
        // truncates a fractional shift.
        const QRect slot1 = QRect(QPoint(size, 0), QSize(size, size) * dpr)
                                .translated(static_cast<int>(size * (dpr - 1)), 0);
        // If that cell holds nothing but the background, the style drew no box and the strip is
        // redrawn in the classic look. The intersection keeps the scan inside the image.
        themed = !IsBlank(image, slot1.intersected(image.rect()), background.rgba());
    }
    if (!themed) draw(false);
    // The caller's pixmap is replaced only here, after a complete pass.
    strip = pixmap;
    return true;
}

// Rebuilds the strip with the current style and the cached background colour. A check size of zero
// or below leaves m_stateImages as it was.
void CCheckTreeCtrl::MakeCheckImageList()
{
    BuildCheckStateImages(this, style(), m_stateImages, m_checkImageSize, m_colorBackground);
}

// The row runs from x 0 to at least the viewport's width, so the background fills the whole line
// even when the column is narrower.
void CCheckTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // The tree paints its rows itself: background, the view's branches, then the item.
    HTREEITEM item = itemFromIndex(index);
    const QRect row(0, option.rect.top(), std::max(viewport()->width(), option.rect.right() + 1),
                    option.rect.height());
    painter->fillRect(row, m_colorBackground);
    // Rows without an item get only the background.
    if (item == nullptr) return;
    const QRect cell = visualItemRect(item);
    const int start = header()->sectionViewportPosition(0);
    // Branch lines go only into the indentation between the column's start and the cell. An item
    // with no indentation, whose cell starts at the column, gets none.
    if (cell.left() > start)
        drawBranches(painter, QRect(start, row.top(), cell.left() - start, row.height()), index);
    PaintItem(painter, item, row);
}

void CCheckTreeCtrl::PaintItem(QPainter* painter, HTREEITEM item, const QRect& row) const
{
    // Empty rows and items without a visible cell draw nothing.
    if (item == nullptr || row.height() < 1 || row.width() < 1) return;
    const ItemLayout layout = LayoutOf(item);
    if (layout.cell.isNull()) return;
    CHECKTREEDATA* node = GetNode(item);
    const bool selected = item == currentItem();
    // The drop-highlight item, which MarkHit sets on a click or Return, is drawn highlighted like
    // the selection.
    const bool highlighted = selected || item == m_dropHilite;
    painter->save();

    // StateImage slot 0, the empty cell, and slots outside the strip draw no box.
    if (!layout.state.isNull() && !m_stateImages.isNull()) {
        const int slot = StateImage(item);
        if (slot > 0 && slot < kStateImageCount) {
            const qreal dpr = m_stateImages.devicePixelRatio();
            // The source is measured in device pixels: check size 16 at ratio 2, slot 2 reads
            // QRectF(64, 0, 32, 32), drawn into the logical state rectangle.
            const QRectF source(slot * m_checkImageSize * dpr, 0, m_checkImageSize * dpr,
                                m_checkImageSize * dpr);
            painter->drawPixmap(QRectF(layout.state), m_stateImages, source);
        }
    }
    if (!layout.icon.isNull()) {
        // A selected item shows its SelectedImageRole picture, any other item its ImageRole
        // picture.
        const int image = item->data(0, selected ? SelectedImageRole : ImageRole).toInt();
        if (image >= 0 && image < m_imageList.size()) m_imageList[image].paint(painter, layout.icon);
    }

    // The label: the rest of the row in the background colour, the highlight
    // behind the text only.
    const QColor labelBack = highlighted ? m_colorHighlight : m_colorBackground;
    // The text colour is chosen in order: disabled first, then highlighted, then separator, else
    // normal text.
    const QColor textColor = (node != nullptr && !node->enabled) ? m_colorDisabled
                             : highlighted                          ? m_colorHighlightText
                             : (node != nullptr && node->separator) ? m_colorSeparator
                                                                    : m_colorText;
    // The label is stretched to the row's right edge so that the space behind the text is cleared
    // too.
    QRect label = layout.label;
    label.setRight(layout.row.right());
    // A separator shows a line at mid-height instead of text, and its textRight is the line's end.
    if (node != nullptr && node->separator) {
        painter->fillRect(label, selected ? m_colorHighlight : m_colorBackground);
        const int y = label.top() + label.height() / 2;
        painter->setPen(QPen(textColor, 1));
        painter->drawLine(label.left() - 2, y, label.right() - 1, y);
        // NodeRect reads textRight to size the text rectangle. It is written through the node
        // pointer even though this method is const.
        node->textRight = label.right() - 1;
        painter->restore();
        return;
    }
    // The whole rest of the row is cleared first; the highlight then covers only layout.label,
    // which is the text width plus the padding.
    painter->fillRect(label, m_colorBackground);
    const QString text = item->text(0);
    if (node != nullptr && !text.isEmpty()) {
        painter->setFont(m_labelFont);
        painter->fillRect(layout.label, labelBack);
        painter->setPen(textColor);
        // The kLabelPad inset on both sides matches the width LayoutOf reserves: LabelWidth + 2 *
        // kLabelPad.
        const QRect textRect = layout.label.adjusted(kLabelPad, 0, -kLabelPad, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        // textRight is the first x after the text area; NodeRect adds kLabelPad - 1 to it.
        node->textRight = textRect.right() + 1;
        if (selected && hasFocus()) {
            // Where the keys act: a dotted frame in the text colour, visible on the highlight.
            painter->setPen(QPen(textColor, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            // The rectangle is shrunk by one pixel because the pen spills one pixel right and
            // down.
            painter->drawRect(layout.label.adjusted(0, 0, -1, -1));
        }
    }
    painter->restore();
}

// Items still waiting for an attach are not painted yet.
void CCheckTreeCtrl::paintEvent(QPaintEvent* event)
{
    // Runs on the first paint that finds items, and again after each resize, which sets the flag.
    if (m_firstPaintPending && topLevelItemCount() > 0) {
        if (m_useTooltips) RebuildTipTools();
        // Without an image list, items are laid out with no icon space.
        if (m_imageList.isEmpty()) m_itemImages = false;
        m_firstPaintPending = false;
    }
    QTreeWidget::paintEvent(event);
    // Drawn after the view on every paint, in the current text colour.
    m_focusFrame->Paint(m_colorText);  // focused with no item to mark
}

void CCheckTreeCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    // The rows follow new colours at once; the check boxes keep theirs until the next Setup.
    if (event->type() == QEvent::FontChange) UpdateLabelFont();
    // A font change remeasures the rows through UpdateLabelFont; palette and style changes only
    // reload the cached colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        LoadColors();
        viewport()->update();
    }
}
