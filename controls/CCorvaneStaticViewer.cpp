// The preview pane: painted header, attachment list, Name/Value list, text box and browser.
#include "controls/CCorvaneStaticViewer.h"

#include "controls/CCorvaneWebBrowser.h"
#include "controls/CUseShGetFileInfo.h"
#include "platform/qt/QtText.h"
#include "platform/qt/UiThread.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>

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

// The width of a name in a font, close enough to tell the widest of many:
// the sum of its characters' advances, each looked up in the font once (no
// shaping), and no further than a list can show: a name of thousands of
// characters costs no more than one as wide as the screen.
class NameWidths {
public:
    int operator()(QStringView name, int cap, const QFontMetrics& metrics)
    {
        int width = 0;
        for (qsizetype i = 0; i < name.size() && width <= cap; ++i) {
            char32_t cp = name[i].unicode();
            if (QChar::isHighSurrogate(cp) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
                ++i;
            }
            width += Advance(cp, metrics);
            ++m_measured;
        }
        return std::min(width, cap + 1);
    }

    qsizetype Measured() const { return m_measured; }

private:
    int Advance(char32_t cp, const QFontMetrics& metrics)
    {
        if (cp > 0xFFFF) {
            const auto found = m_astral.constFind(cp);
            if (found != m_astral.constEnd()) return *found;
            const char32_t one[] = {cp};
            return m_astral[cp] = metrics.horizontalAdvance(QString::fromUcs4(one, 1));
        }
        if (m_bmp.empty()) m_bmp.assign(0x10000, -1);
        int& advance = m_bmp[cp];
        if (advance < 0) advance = metrics.horizontalAdvance(QChar(static_cast<char16_t>(cp)));
        return advance;
    }

    std::vector<int> m_bmp;  // by UTF-16 unit; -1: not looked up yet
    QHash<char32_t, int> m_astral;
    qsizetype m_measured = 0;
};

// What follows the work of a step (adding to a view, its layout), foreseen
// from the last step, but never more than three quarters of the budget: the
// work itself always gets a quarter, or a huge view's layout alone would
// fill every step.
ui::HandOverClock::duration Following(const ui::HandOverBudget& budget, ui::HandOverClock::duration last)
{
    return std::min<ui::HandOverClock::duration>(last, budget.Total() * 3 / 4);
}

// The widest a list of names can be: the screen's width.
int ListWidthCap(const QWidget* list)
{
    const QScreen* screen = list != nullptr ? list->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? std::max(screen->virtualSize().width(), 640) : 4096;
}

// Every item as large as the widest name's, so that the view lays out a
// million names without measuring each, and cuts none that fits the screen.
class WidestNameDelegate : public QStyledItemDelegate {
public:
    WidestNameDelegate(const AttachmentModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const AttachmentModel& m_model;
};

} // namespace

// A model's texts in blocks of a bounded size: adding never moves what is
// there, and no block grows past a couple of megabytes (only the last one
// keeps room to grow). Texts are staged (stored, not yet the model's) and
// then published: a model copies while the budget lasts and tells its view
// once.
class TextBlocks {
public:
    std::size_t Published() const { return m_published; }
    std::size_t Staged() const { return m_count - m_published; }
    std::u16string_view operator[](std::size_t index) const
    {
        const std::size_t block = BlockOf(index);
        return m_blocks[block][index - m_firsts[block]];
    }

    void Stage(std::u16string_view text)
    {
        if (m_blocks.empty() || m_blocks.back().size() == kBlockTexts || m_blocks.back().Units() >= kBlockUnits) {
            if (!m_blocks.empty()) m_blocks.back().Squeeze();
            m_blocks.emplace_back();
            m_firsts.push_back(m_count);
        }
        m_blocks.back().Append({text});
        ++m_count;
    }
    void Publish() { m_published = m_count; }
    void Set(std::size_t index, std::u16string_view text)
    {
        const std::size_t block = BlockOf(index);
        m_blocks[block].Set(index - m_firsts[block], text);
    }

    void clear()
    {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_firsts.clear();
        m_firsts.shrink_to_fit();
        m_count = 0;
        m_published = 0;
    }

private:
    static constexpr std::size_t kBlockTexts = 8192;
    static constexpr std::size_t kBlockUnits = std::size_t{1} << 20;

    std::size_t BlockOf(std::size_t index) const
    {
        return static_cast<std::size_t>(std::upper_bound(m_firsts.begin(), m_firsts.end(), index) - m_firsts.begin()) - 1;
    }

    std::vector<LineTexts> m_blocks;
    std::vector<std::size_t> m_firsts;  // the index of each block's first text
    std::size_t m_count = 0;
    std::size_t m_published = 0;
};

// The attachment names; display strings, icons and tooltips are made when
// the view asks for them, for the few rows on the screen.
class AttachmentModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_names.Published());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const QString name = Name(index.row());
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

    QString Name(int row) const { return ui::ToQString(m_names[static_cast<std::size_t>(row)]); }

    // Stages names from `from` on, each measured, while more fits (at least
    // one when any is left); returns the number staged.
    std::size_t Stage(const LineTexts& names, std::size_t from, const QFontMetrics& metrics, int cap,
                      const std::function<bool()>& fits)
    {
        std::size_t i = from;
        for (; i < names.size() && (i == from || fits()); ++i) {
            const std::u16string_view name = names[i];
            const int width = m_widths(QStringView(name.data(), static_cast<qsizetype>(name.size())), cap, metrics);
            if (width > m_widestWidth) {
                m_widestWidth = width;
                m_widestRow = static_cast<int>(m_names.Published() + m_names.Staged());
            }
            m_names.Stage(name);
        }
        return i - from;
    }

    void Publish()
    {
        if (m_names.Staged() == 0) return;
        const auto first = static_cast<int>(m_names.Published());
        beginInsertRows({}, first, first + static_cast<int>(m_names.Staged()) - 1);
        m_names.Publish();
        endInsertRows();
    }

    void Clear()
    {
        beginResetModel();
        m_names.clear();
        m_widestRow = -1;
        m_widestWidth = -1;
        m_widths = {};
        endResetModel();
    }

    qsizetype Measured() const { return m_widths.Measured(); }
    QModelIndex Widest() const { return m_widestRow < 0 ? QModelIndex() : index(m_widestRow); }

private:
    TextBlocks m_names;
    int m_widestRow = -1;
    int m_widestWidth = -1;
    NameWidths m_widths;
};

// The Name/Value rows, two texts each; display strings are made when the
// view asks for them, for the rows on the screen.
class PropertyModel : public QAbstractTableModel {
public:
    PropertyModel(QStringList headers, QObject* parent) : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_texts.Published() / 2);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        const QString text = ui::ToQString(Text(static_cast<std::size_t>(index.row()), index.column()));
        return text;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
            return m_headers[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    std::u16string_view Text(std::size_t row, int column) const
    {
        return m_texts[2 * row + static_cast<std::size_t>(column)];
    }

    // Stages rows from `from` on while more fits (at least one when any is
    // left); returns the number staged.
    std::size_t Stage(const PropertyTexts& rows, std::size_t from, const std::function<bool()>& fits)
    {
        std::size_t row = from;
        for (; row < rows.size() && (row == from || fits()); ++row) {
            m_texts.Stage(rows.Name(row));
            m_texts.Stage(rows.Value(row));
        }
        return row - from;
    }

    void Publish()
    {
        if (m_texts.Staged() == 0) return;
        const auto first = static_cast<int>(m_texts.Published() / 2);
        beginInsertRows({}, first, first + static_cast<int>(m_texts.Staged() / 2) - 1);
        m_texts.Publish();
        endInsertRows();
    }

    void SetValue(std::size_t row, std::u16string_view value)
    {
        m_texts.Set(2 * row + 1, value);
        emit dataChanged(index(static_cast<int>(row), 1), index(static_cast<int>(row), 1));
    }

    void Clear()
    {
        beginResetModel();
        m_texts.clear();
        endResetModel();
    }

private:
    QStringList m_headers;
    TextBlocks m_texts;
};

void LineTexts::Append(std::initializer_list<std::u16string_view> parts)
{
    // One unit more than a line keeps tells CutToLine that it was longer;
    // one more again for a pair.
    const std::size_t start = m_texts.size();
    std::size_t room = platform::kLineTextMax + 2;
    for (const std::u16string_view part : parts) {
        const std::size_t take = std::min(part.size(), room);
        m_texts.append(part.substr(0, take));
        room -= take;
    }
    const std::size_t length = m_texts.size() - start;
    if (length > platform::kLineTextMax) {
        const std::u16string line = platform::CutToLine(std::u16string_view(m_texts).substr(start));
        m_texts.replace(start, length, line);
    }
    m_ends.push_back(m_texts.size());
}

std::u16string_view LineTexts::operator[](std::size_t index) const
{
    const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
    return std::u16string_view(m_texts).substr(start, m_ends[index] - start);
}

void LineTexts::Set(std::size_t index, std::u16string_view text)
{
    const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
    const std::u16string line = platform::CutToLine(text);
    m_texts.replace(start, m_ends[index] - start, line);
    const std::size_t end = start + line.size();
    const std::size_t old = m_ends[index];
    for (std::size_t i = index; i < m_ends.size(); ++i) m_ends[i] = m_ends[i] - old + end;
}

void LineTexts::clear()
{
    m_texts.clear();
    m_ends.clear();
}

void LineTexts::Squeeze()
{
    m_texts.shrink_to_fit();
    m_ends.shrink_to_fit();
}

namespace {

QSize WidestNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QModelIndex widest = m_model.Widest();
    QSize size = QStyledItemDelegate::sizeHint(option, widest.isValid() ? widest : index);
    // No list shows more than the screen's width of one name.
    size.setWidth(std::min(size.width(), ListWidthCap(option.widget) + option.decorationSize.width() + 16));
    return size;
}

// The text box's text: whole up to the bound, else its start and a line that
// says where it was cut.
QString BoxText(const QString& start, qsizetype fullLength)
{
    const auto keep = static_cast<qsizetype>(platform::BoxKeepLength(ui::View(start)));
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
    // Laid out a batch at a time between other events: the layout of a
    // million names would hold the window for a tenth of a second each time.
    m_wndAttachments->setLayoutMode(QListView::Batched);
    m_wndAttachments->setBatchSize(10'000);
    m_wndAttachments->setIconSize(CUseShGetFileInfo::IconSize(true));
    m_wndAttachments->setFrameShape(QFrame::NoFrame);
    m_wndAttachments->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_wndProperties = new QTableView(this);
    m_wndProperties->setObjectName("properties");
    m_wndProperties->setAccessibleName(tr("Properties"));
    m_propertyModel = new controls::PropertyModel({tr("Name"), tr("Value")}, m_wndProperties);
    m_wndProperties->setModel(m_propertyModel);
    m_wndProperties->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_wndProperties->setColumnWidth(0, 200);
    m_wndProperties->setColumnWidth(1, 200);
    m_wndProperties->verticalHeader()->hide();
    // Every row as high as the first: a million rows are never measured.
    m_wndProperties->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
        m_propertyModel->Clear();
        m_attachCost = {};
        m_propertyCost = {};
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

void CCorvaneStaticViewer::ShowCutNotice(std::size_t fullLength)
{
    ui::Send(this, [this, fullLength] { m_wndBrowser->ShowCutNotice(fullLength); });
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
    return ui::Send(this,
                    [this] { return HeaderTexts{m_strSubject, m_strFrom, m_strTo, m_strDate}; });
}

void CCorvaneStaticViewer::AddAttachment(const QString& name)
{
    AddAttachments({name});
}

void CCorvaneStaticViewer::AddAttachments(const QStringList& names)
{
    controls::LineTexts texts;
    for (const QString& name : names) texts.Append({ui::View(name)});
    ui::Send(this, [this, &texts] {
        const ui::HandOverBudget unbounded(std::chrono::hours(1));
        for (std::size_t next = 0; next < texts.size();) next = TakeAttachments(texts, next, unbounded);
    });
}

std::size_t CCorvaneStaticViewer::TakeAttachments(const controls::LineTexts& names, std::size_t from,
                                                  const ui::HandOverBudget& budget)
{
    // Measuring is the work; adding to the list and laying it out follow.
    const ui::HandOverClock::duration after = controls::Following(budget, m_attachCost);
    const std::size_t taken =
        m_attachmentModel->Stage(names, from, m_wndAttachments->fontMetrics(),
                                 controls::ListWidthCap(m_wndAttachments), [&] { return budget.Fits(after); });
    const auto start = ui::HandOverClock::now();
    m_attachmentModel->Publish();
    m_wndAttachments->doItemsLayout();
    m_attachCost = ui::HandOverClock::now() - start;
    return from + taken;
}

qsizetype CCorvaneStaticViewer::AttachmentCharactersMeasured() const
{
    return m_attachmentModel->Measured();
}

QStringList CCorvaneStaticViewer::AttachmentNames() const
{
    return ui::Send(this, [this] {
        QStringList names;
        for (int row = 0; row < m_attachmentModel->rowCount(); ++row) names << m_attachmentModel->Name(row);
        return names;
    });
}

void CCorvaneStaticViewer::ShowProperties(bool visible)
{
    ui::Send(this, [this, visible] { m_wndProperties->setVisible(visible); });
}

void CCorvaneStaticViewer::DeleteAllProperties()
{
    ui::Send(this, [this] { m_propertyModel->Clear(); });
}

int CCorvaneStaticViewer::InsertProperty(const QString& name)
{
    controls::PropertyTexts row;
    row.Append(ui::View(name), {});
    return ui::Send(this, [this, &row] {
        const int index = m_propertyModel->rowCount();
        AppendProperties(row);
        return index;
    });
}

void CCorvaneStaticViewer::SetPropertyValue(int row, const QString& value)
{
    ui::Send(this, [this, row, &value] {
        if (row < 0 || row >= m_propertyModel->rowCount()) return;
        m_propertyModel->SetValue(static_cast<std::size_t>(row), ui::View(value));
    });
}

void CCorvaneStaticViewer::AppendProperties(const QList<PropertyRow>& rows)
{
    controls::PropertyTexts texts;
    for (const PropertyRow& row : rows) texts.Append(ui::View(row.name), {ui::View(row.value)});
    ui::Send(this, [this, &texts] { AppendProperties(texts); });
}

void CCorvaneStaticViewer::AppendProperties(const controls::PropertyTexts& rows)
{
    const ui::HandOverBudget unbounded(std::chrono::hours(1));
    for (std::size_t next = 0; next < rows.size();) next = TakeProperties(rows, next, unbounded);
}

std::size_t CCorvaneStaticViewer::TakeProperties(const controls::PropertyTexts& rows, std::size_t from,
                                                 const ui::HandOverBudget& budget)
{
    // Copying is the work; the list takes the rows after it.
    const ui::HandOverClock::duration after = controls::Following(budget, m_propertyCost);
    const std::size_t taken = m_propertyModel->Stage(rows, from, [&] { return budget.Fits(after); });
    const auto start = ui::HandOverClock::now();
    m_propertyModel->Publish();
    m_propertyCost = ui::HandOverClock::now() - start;
    return from + taken;
}

QList<CCorvaneStaticViewer::PropertyRow> CCorvaneStaticViewer::GetProperties() const
{
    return ui::Send(this, [this] {
        QList<PropertyRow> rows;
        for (int row = 0; row < m_propertyModel->rowCount(); ++row) {
            const auto text = [&](int column) {
                return ui::ToQString(m_propertyModel->Text(static_cast<std::size_t>(row), column));
            };
            rows.push_back({text(0), text(1)});
        }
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
    return ui::Send(this, [this] { return m_wndNotes->toPlainText(); });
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
