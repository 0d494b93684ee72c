// The preview pane: painted header, attachment list, Name/Value list, text box and browser.
#include "controls/CCorvaneStaticViewer.h"

#include "controls/CCorvaneWebBrowser.h"
#include "controls/CUseShGetFileInfo.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <array>

namespace controls {
namespace {

constexpr int kHeaderMargin = 6;  // header panel's inset from the pane's left, right and top
constexpr int kHeaderHeight = 110;
constexpr int kShadowDepth = 6;
constexpr QRgb kShadowOuter = qRgb(138, 146, 166);
constexpr QRgb kShadowInner = qRgb(106, 112, 128);
constexpr int kDateOffset = 130;  // the date starts this far left of the header's right edge
constexpr int kRecipientsGap = 8; // room kept between the recipients and the date
constexpr int kTextIndent = 9;    // the texts' distance from the panel's left (and the date's from its right)

// A rectangle from left, top and exclusive right and bottom; never negative.
QRect Ltrb(int left, int top, int right, int bottom)
{
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// a + (b - a) * i / n per channel, truncating toward zero.
QColor Blend(QRgb a, QRgb b, int i, int n)
{
    const auto channel = [i, n](int from, int to) { return from + (to - from) * i / n; };
    return {channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b))};
}

// A frame of `depth` lines shading from outer to inner, with a black line inside.
void DrawShadowFrame(QPainter& painter, const QRect& rect, int depth, QRgb outer, QRgb inner)
{
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.left() + rect.width(); // exclusive
    const int b = rect.top() + rect.height(); // exclusive
    const int h = rect.height();
    const int d1 = depth - 1;
    for (int i = 0; i < depth; ++i)
        painter.fillRect(Ltrb(l + i, t + i, r, t + i + 1), Blend(outer, inner, i, depth));
    for (int i = 0; i < d1; ++i)
        painter.fillRect(Ltrb(l + d1 - i, b - d1 + i, r, b - d1 + i + 1), Blend(inner, outer, i, d1));
    for (int i = 0; i < d1; ++i)
        painter.fillRect(QRect(l + i, t + i, 1, std::max(0, h - 2 * i)), Blend(outer, inner, i, d1));
    for (int i = 0; i < d1; ++i)
        painter.fillRect(QRect(r - d1 + i, t + d1 - i, 1, std::max(0, h - 2 * (d1 - i))),
                         Blend(inner, outer, i, d1));
    const QRect inside = Ltrb(l + d1, t + d1, r - d1, b - d1);
    if (inside.width() > 0 && inside.height() > 0) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inside.adjusted(0, 0, -1, -1));
    }
}

// Top and left edges in one colour, bottom and right in another.
void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), topLeft);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
}

void DrawHeaderText(QPainter& painter, const QFont& font, QPoint topLeft, int right, const QString& text)
{
    painter.setFont(font);
    const QRect box(topLeft, QPoint(right - 1, topLeft.y() + QFontMetrics(font).height()));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QTableWidgetItem* ReadOnlyCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text); // the whole text when the column cuts it
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// The width of a name in font, close enough to tell the widest of many: the
// sum of the characters' advances for Latin-1 (looked up, no shaping), the
// text measured whole otherwise.
class NameWidths {
public:
    explicit NameWidths(const QFontMetrics& metrics) : m_metrics(metrics)
    {
        for (std::size_t c = 0; c < m_advance.size(); ++c)
            m_advance[c] = m_metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    }

    int operator()(const QString& name) const
    {
        int width = 0;
        for (const QChar c : name) {
            const auto unit = static_cast<std::size_t>(c.unicode());
            if (unit >= m_advance.size()) return m_metrics.horizontalAdvance(name);
            width += m_advance[unit];
        }
        return width;
    }

private:
    QFontMetrics m_metrics;
    std::array<int, 256> m_advance{};
};

// Every item as large as the widest name's, so that the view lays out a
// million names without measuring each, and cuts none of them.
class WidestNameDelegate : public QStyledItemDelegate {
public:
    WidestNameDelegate(const AttachmentModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const AttachmentModel& m_model;
};

} // namespace

// The attachment names; icons and tooltips are made when the view asks for
// them, for the few rows on the screen.
class AttachmentModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_names.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const QString& name = m_names[index.row()];
        switch (role) {
        case Qt::DisplayRole: return name;
        case Qt::ToolTipRole: return name;
        case Qt::DecorationRole: {
            CUseShGetFileInfo shell;
            return shell.IconAt(shell.IconIndexForName(name));
        }
        default: return {};
        }
    }

    void Append(const QStringList& names, const QFontMetrics& metrics)
    {
        if (names.isEmpty()) return;
        const NameWidths widthOf(metrics);
        const auto first = static_cast<int>(m_names.size());
        beginInsertRows({}, first, first + static_cast<int>(names.size()) - 1);
        m_names.append(names);
        for (int row = first; row < m_names.size(); ++row) {
            const int width = widthOf(m_names[row]);
            if (width > m_widestWidth) {
                m_widestWidth = width;
                m_widestRow = row;
            }
        }
        endInsertRows();
    }

    void Clear()
    {
        beginResetModel();
        m_names.clear();
        m_names.squeeze();
        m_widestRow = -1;
        m_widestWidth = -1;
        endResetModel();
    }

    const QStringList& Names() const { return m_names; }
    QModelIndex Widest() const { return m_widestRow < 0 ? QModelIndex() : index(m_widestRow); }

private:
    QStringList m_names;
    int m_widestRow = -1;
    int m_widestWidth = -1;
};

namespace {

QSize WidestNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QModelIndex widest = m_model.Widest();
    return QStyledItemDelegate::sizeHint(option, widest.isValid() ? widest : index);
}

// The text box's text: whole up to the bound, else its start and a line that
// says where it was cut.
QString BoxText(const QString& start, qsizetype fullLength)
{
    const std::u16string_view units(reinterpret_cast<const char16_t*>(start.utf16()),
                                    static_cast<std::size_t>(start.size()));
    const auto keep = static_cast<qsizetype>(platform::BoxKeepLength(units));
    if (keep == start.size() && fullLength <= start.size()) return start;
    QString text = start.left(keep);
    if (!text.endsWith(u'\n')) text += u'\n';
    text += CCorvaneStaticViewer::tr("[The text is cut here: it is %1 characters long.]")
                .arg(QLocale().toString(static_cast<qlonglong>(fullLength)));
    return text;
}

} // namespace
} // namespace controls

CCorvaneStaticViewer::CCorvaneStaticViewer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_normalFont = QApplication::font("QMessageBox");
    m_normalFont.setWeight(QFont::Normal);
    m_boldFont = m_normalFont;
    m_boldFont.setWeight(QFont::Bold);

    m_wndAttachments = new QListView(this);
    m_wndAttachments->setObjectName("attachments");
    m_wndAttachments->setAccessibleName(tr("Attachments"));
    m_attachmentModel = new controls::AttachmentModel(m_wndAttachments);
    m_wndAttachments->setModel(m_attachmentModel);
    m_wndAttachments->setItemDelegate(new controls::WidestNameDelegate(*m_attachmentModel, m_wndAttachments));
    m_wndAttachments->setUniformItemSizes(true);
    // Windows' list mode: names with small icons in columns, scrolling sideways.
    m_wndAttachments->setViewMode(QListView::ListMode);
    m_wndAttachments->setFlow(QListView::TopToBottom);
    m_wndAttachments->setWrapping(true);
    m_wndAttachments->setResizeMode(QListView::Adjust);
    m_wndAttachments->setIconSize(CUseShGetFileInfo::IconSize(true));
    m_wndAttachments->setFrameShape(QFrame::NoFrame);
    m_wndAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_wndProperties = new QTableWidget(0, 2, this);
    m_wndProperties->setObjectName("properties");
    m_wndProperties->setAccessibleName(tr("Properties"));
    m_wndProperties->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    m_wndProperties->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_wndProperties->setColumnWidth(0, 200);
    m_wndProperties->setColumnWidth(1, 200);
    m_wndProperties->verticalHeader()->hide();
    m_wndProperties->verticalHeader()->setDefaultSectionSize(m_wndProperties->fontMetrics().height() + 6);
    m_wndProperties->setShowGrid(true);
    m_wndProperties->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndProperties->setSelectionMode(QAbstractItemView::SingleSelection);
    m_wndProperties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_wndProperties->setWordWrap(false);
    m_wndProperties->hide();

    m_wndNotes = new QPlainTextEdit(this);
    m_wndNotes->setObjectName("notes");
    m_wndNotes->setAccessibleName(tr("Notes"));
    m_wndNotes->setReadOnly(true);
    m_wndNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_wndNotes->setContextMenuPolicy(Qt::NoContextMenu);
    m_wndNotes->hide();

    m_wndBrowser = new CCorvaneWebBrowser(this);
    m_wndBrowser->setObjectName("browser");
    // Under its siblings: the text box and the Name/Value list cover it when shown.
    m_wndBrowser->lower();

    m_wndAttachments->hide();
    m_nLayout = kLayoutFill;
}

CCorvaneStaticViewer::~CCorvaneStaticViewer() = default;

void CCorvaneStaticViewer::ResetContents()
{
    ui::Send(this, [this] {
        m_nLayout = kLayoutBelowHeader;
        m_strSubject.clear();
        m_strFrom.clear();
        m_strTo.clear();
        m_strDate.clear();
        m_wndAttachments->show();
        m_attachmentModel->Clear();
        m_wndProperties->setRowCount(0);
        m_wndNotes->clear();
        m_wndProperties->hide();
        m_wndNotes->hide();
        // At once, not at the next resize: otherwise the browser would keep
        // covering the header of the item about to be shown.
        LayoutChildren();
        update();
    });
}

void CCorvaneStaticViewer::ShowDocument(const QString& pathOrUrl)
{
    // Paths go through fromLocalFile, so that no character of a file name is
    // taken as part of a URL.
    QUrl url;
    if (pathOrUrl.isEmpty())
        url = QUrl(QStringLiteral("about:blank"));
    else if (pathOrUrl.startsWith(QLatin1String("about:")) || pathOrUrl.startsWith(QLatin1String("file:")))
        url = QUrl(pathOrUrl);
    else
        url = QUrl::fromLocalFile(pathOrUrl);
    ui::Send(this, [this, &url] {
        m_wndBrowser->Navigate(url);
        update();
    });
}

void CCorvaneStaticViewer::SetPaneVisibility(bool browserVisible, bool notesAndPropertiesVisible)
{
    ui::Send(this, [=, this] {
        m_wndBrowser->setVisible(browserVisible);
        m_wndNotes->setVisible(notesAndPropertiesVisible);
        m_wndProperties->setVisible(notesAndPropertiesVisible);
    });
}

void CCorvaneStaticViewer::SetHeaderTexts(const HeaderTexts& texts)
{
    ui::Send(this, [this, &texts] {
        m_strSubject = ui::ToLine(texts.subject);
        m_strFrom = ui::ToLine(texts.from);
        m_strTo = ui::ToLine(texts.to);
        m_strDate = ui::ToLine(texts.date);
        update(HeaderRect());
    });
}

CCorvaneStaticViewer::HeaderTexts CCorvaneStaticViewer::GetHeaderTexts() const
{
    return ui::Send(const_cast<CCorvaneStaticViewer*>(this),
                    [this] { return HeaderTexts{m_strSubject, m_strFrom, m_strTo, m_strDate}; });
}

void CCorvaneStaticViewer::AddAttachment(const QString& name)
{
    AddAttachments({name});
}

void CCorvaneStaticViewer::AddAttachments(const QStringList& fullNames)
{
    QStringList names;
    names.reserve(fullNames.size());
    for (const QString& name : fullNames) names << ui::ToLine(name);
    ui::Send(this, [this, &names] { m_attachmentModel->Append(names, m_wndAttachments->fontMetrics()); });
}

QStringList CCorvaneStaticViewer::AttachmentNames() const
{
    return ui::Send(const_cast<CCorvaneStaticViewer*>(this), [this] { return m_attachmentModel->Names(); });
}

void CCorvaneStaticViewer::ShowProperties(bool visible)
{
    ui::Send(this, [this, visible] { m_wndProperties->setVisible(visible); });
}

void CCorvaneStaticViewer::DeleteAllProperties()
{
    ui::Send(this, [this] { m_wndProperties->setRowCount(0); });
}

int CCorvaneStaticViewer::InsertProperty(const QString& name)
{
    return ui::Send(this, [this, &name] {
        const int row = m_wndProperties->rowCount();
        m_wndProperties->insertRow(row);
        m_wndProperties->setItem(row, 0, controls::ReadOnlyCell(ui::ToLine(name)));
        m_wndProperties->setItem(row, 1, controls::ReadOnlyCell({}));
        return row;
    });
}

void CCorvaneStaticViewer::SetPropertyValue(int row, const QString& value)
{
    ui::Send(this, [this, row, &value] {
        if (row < 0 || row >= m_wndProperties->rowCount()) return;
        m_wndProperties->setItem(row, 1, controls::ReadOnlyCell(ui::ToLine(value)));
    });
}

void CCorvaneStaticViewer::AppendProperties(const QList<PropertyRow>& rows)
{
    ui::Send(this, [this, &rows] {
        int row = m_wndProperties->rowCount();
        m_wndProperties->setRowCount(row + static_cast<int>(rows.size()));
        for (const PropertyRow& property : rows) {
            m_wndProperties->setItem(row, 0, controls::ReadOnlyCell(ui::ToLine(property.name)));
            m_wndProperties->setItem(row, 1, controls::ReadOnlyCell(ui::ToLine(property.value)));
            ++row;
        }
    });
}

QList<CCorvaneStaticViewer::PropertyRow> CCorvaneStaticViewer::GetProperties() const
{
    return ui::Send(const_cast<CCorvaneStaticViewer*>(this), [this] {
        QList<PropertyRow> rows;
        const auto text = [this](int row, int column) {
            const QTableWidgetItem* item = m_wndProperties->item(row, column);
            return item != nullptr ? item->text() : QString();
        };
        for (int row = 0; row < m_wndProperties->rowCount(); ++row) rows.push_back({text(row, 0), text(row, 1)});
        return rows;
    });
}

void CCorvaneStaticViewer::ShowNotes(bool visible)
{
    ui::Send(this, [this, visible] { m_wndNotes->setVisible(visible); });
}

void CCorvaneStaticViewer::SetNotesText(const QString& text)
{
    SetNotesText(text, text.size());
}

void CCorvaneStaticViewer::SetNotesText(const QString& start, qsizetype fullLength)
{
    const QString text = controls::BoxText(start, fullLength);
    ui::Send(this, [this, &text] { m_wndNotes->setPlainText(text); });
}

QString CCorvaneStaticViewer::GetNotesText() const
{
    return ui::Send(const_cast<CCorvaneStaticViewer*>(this), [this] { return m_wndNotes->toPlainText(); });
}

void CCorvaneStaticViewer::SetPreviewFolder(const QString& folder)
{
    m_wndBrowser->SetAllowedFolder(folder);
}

QRect CCorvaneStaticViewer::HeaderRect() const
{
    using namespace controls;
    return Ltrb(kHeaderMargin, kHeaderMargin, width() - kHeaderMargin, kHeaderMargin + kHeaderHeight);
}

void CCorvaneStaticViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CCorvaneStaticViewer::LayoutChildren()
{
    using controls::Ltrb;
    const int cx = width();
    const int cy = height();
    m_wndAttachments->setGeometry(Ltrb(120, 75, cx - 10, 115));
    if (m_nLayout == kLayoutFill)
        m_wndBrowser->setGeometry(Ltrb(10, 10, cx - 10, cy - 10));
    else
        m_wndBrowser->setGeometry(Ltrb(10, 125, cx - 10, cy - 20));
    m_wndNotes->setGeometry(Ltrb(10, 125, 500, cy - 10));
    m_wndProperties->setGeometry(Ltrb(500, 125, cx - 10, cy - 10));
}

void CCorvaneStaticViewer::paintEvent(QPaintEvent*)
{
    using namespace controls;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);

    const QRect header = HeaderRect();
    if (header.width() > 0) {
        painter.fillRect(header, palette().color(QPalette::Base));
        Draw3dRect(painter, header, palette().color(QPalette::Light), palette().color(QPalette::Dark));

        painter.save();
        painter.setClipRect(header);
        painter.setPen(Qt::black);
        const int l = header.left();
        const int t = header.top();
        const int r = header.left() + header.width();
        // The date sits 130 pixels left of the edge; a font too wide for that
        // moves it left so that it still ends inside the panel.
        const int dateWidth = QFontMetrics(m_normalFont).horizontalAdvance(m_strDate);
        const int dateLeft = std::max(l + kTextIndent, std::min(r - kDateOffset, r - kTextIndent - dateWidth));
        DrawHeaderText(painter, m_boldFont, {l + kTextIndent, t + 4}, r, m_strSubject);
        DrawHeaderText(painter, m_boldFont, {l + kTextIndent, t + 23}, r, m_strFrom);
        // Long recipient lists stop short of the date instead of running under it.
        DrawHeaderText(painter, m_normalFont, {l + 10, t + 45},
                       m_strDate.isEmpty() ? r : dateLeft - kRecipientsGap, m_strTo);
        DrawHeaderText(painter, m_normalFont, {dateLeft, t + 45}, r, m_strDate);
        painter.restore();
    }
    DrawShadowFrame(painter, rect(), kShadowDepth, kShadowOuter, kShadowInner);
}

void CCorvaneStaticViewer::contextMenuEvent(QContextMenuEvent* event)
{
    // No context menu, and nothing passed on to the parent.
    event->accept();
}
