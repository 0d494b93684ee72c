// The preview pane: painted header, attachment list, Name/Value list, text box and browser.
#pragma once

#include "platform/qt/HandOver.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class CCorvaneWebBrowser;
class QListView;
class QPlainTextEdit;
class QTableView;

namespace controls {

class AttachmentModel;
class PropertyModel;

// One-line texts kept end to end, each cut as one line shows it
// (platform::CutToLine): a million names cost about their characters, not a
// million strings.
class LineTexts {
public:
    // Appends one text: the parts joined, only as much of them copied as
    // the line can show.
    void Append(std::initializer_list<std::u16string_view> parts);
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // The units of all texts together.
    std::size_t Units() const { return m_texts.size(); }
    std::u16string_view operator[](std::size_t index) const;
    void Set(std::size_t index, std::u16string_view text);
    void clear();
    // Frees the room that growing left unused.
    void Squeeze();

private:
    std::u16string m_texts;
    std::vector<std::size_t> m_ends;  // where each text ends
};

// Rows of the Name/Value list: a name and a value each, kept as LineTexts.
class PropertyTexts {
public:
    void Append(std::u16string_view name, std::initializer_list<std::u16string_view> valueParts)
    {
        m_texts.Append({name});
        m_texts.Append(valueParts);
    }
    std::size_t size() const { return m_texts.size() / 2; }
    bool empty() const { return m_texts.empty(); }
    std::u16string_view Name(std::size_t row) const { return m_texts[2 * row]; }
    std::u16string_view Value(std::size_t row) const { return m_texts[2 * row + 1]; }
    void clear() { m_texts.clear(); }

private:
    LineTexts m_texts;
};

} // namespace controls

// Shows one item at a time. The header panel (subject and sender in bold,
// recipients and date below) is painted; under it the attachment list, and
// either the browser (mail) or the text box with the Name/Value list beside it
// (contacts, groups, events, notes). The pane has no logic of its own about
// items: the preview worker fills it.
//
// Threads: every public operation without "UI thread" in its comment may be
// called from any thread; from a worker it is handed over to the
// user-interface thread with ui::Send and the caller waits for it. The child
// widgets themselves are touched on the user-interface thread only. Header
// texts, attachment names and Name/Value texts are kept as one line shows
// them (ui::ToLine); the text box shows at most platform::kBoxTextMax units.
// Many attachment names or Name/Value rows go over in steps of a
// ui::PacedHandOver (TakeAttachments, TakeProperties), each bounded by the
// window's time.
class CCorvaneStaticViewer : public QWidget {
    Q_OBJECT

public:
    // The four header texts.
    struct HeaderTexts {
        QString subject; // line 1, bold
        QString from;    // line 2, bold
        QString to;      // line 3, left
        QString date;    // line 3, right
    };

    // One row of the Name/Value list.
    struct PropertyRow {
        QString name;
        QString value;
    };

    // Values of m_nLayout, the browser's place: over the whole pane from
    // creation to the first reset, below the header panel after it.
    static constexpr int kLayoutBelowHeader = 0; // browser under the header panel
    static constexpr int kLayoutFill = 1;        // browser over the whole pane

    explicit CCorvaneStaticViewer(QWidget* parent = nullptr);
    ~CCorvaneStaticViewer() override;

    // Empties the pane for a new item: the browser moves below the header,
    // header texts empty, attachment list shown and emptied, Name/Value list
    // emptied and hidden, text box emptied and hidden. The browser keeps its
    // page and stays shown or hidden as it was.
    void ResetContents();

    // The browser shows a local file: a path (taken as a file name through
    // QUrl::fromLocalFile), a file:// or an about: URL; empty shows an empty
    // page. Loading goes on after the call returns; a file that cannot be
    // loaded (missing, outside the preview folder) leaves an empty page.
    void ShowDocument(const QString& pathOrUrl);

    // The document just shown holds only the start of a message of
    // fullLength characters: the browser says so in a line under the page
    // until it shows another document.
    void ShowCutNotice(std::size_t fullLength);

    // Shows or hides the browser, and the text box with the Name/Value list.
    void SetPaneVisibility(bool browserVisible, bool notesAndPropertiesVisible);

    // Sets the header texts and repaints the header.
    void SetHeaderTexts(const HeaderTexts& texts);
    HeaderTexts GetHeaderTexts() const;

    // Appends a name to the attachment list, with the icon for its extension.
    void AddAttachment(const QString& name);
    // Appends many names, in order, in one hand-over.
    void AddAttachments(const QStringList& names);
    // UI thread, in a step of a paced hand-over: appends names from `from`
    // on, as many as the budget lets (at least one), the cost of adding them
    // to the list foreseen from the last step; returns where the next step
    // goes on. Each name's width is measured only as far as a list can show
    // (the screen's width), through advances looked up once per character.
    std::size_t TakeAttachments(const controls::LineTexts& names, std::size_t from, const ui::HandOverBudget& budget);
    QStringList AttachmentNames() const;
    // UI thread: the characters whose advances have been summed to measure
    // attachment names since the last reset (tests count them).
    qsizetype AttachmentCharactersMeasured() const;

    // The Name/Value list: show or hide, delete every row, append one row
    // (returns its index), set the Value cell of a row (ignored for a row that
    // does not exist), append many rows in one hand-over.
    void ShowProperties(bool visible);
    void DeleteAllProperties();
    int InsertProperty(const QString& name);
    void SetPropertyValue(int row, const QString& value);
    void AppendProperties(const QList<PropertyRow>& rows);
    // UI thread, in a step of a paced hand-over: appends rows from `from` on,
    // as many as the budget lets (at least one), the list's cost of taking
    // them foreseen from the last step; returns where the next step goes on.
    std::size_t TakeProperties(const controls::PropertyTexts& rows, std::size_t from,
                               const ui::HandOverBudget& budget);
    QList<PropertyRow> GetProperties() const;

    // The text box: show or hide, replace its whole text (plain text). A
    // text longer than platform::kBoxTextMax units shows its start up to that
    // bound and then a line that says it was cut and gives its full length.
    void ShowNotes(bool visible);
    void SetNotesText(const QString& text);
    // The same for a text of fullLength units of which only the start was
    // decoded (at least what shows, see platform::BoxKeepLength).
    void SetNotesText(const QString& start, qsizetype fullLength);
    QString GetNotesText() const;

    // The only folder whose files the browser may load: the private temporary
    // subfolder. Until it is set, the browser shows no file at all.
    void SetPreviewFolder(const QString& folder);

    // UI thread: the children, the layout value and the header panel's rectangle.
    QListView* Attachments() const { return m_wndAttachments; }
    QTableView* Properties() const { return m_wndProperties; }
    QPlainTextEdit* Notes() const { return m_wndNotes; }
    CCorvaneWebBrowser* Browser() const { return m_wndBrowser; }
    int LayoutMode() const { return m_nLayout; }
    QRect HeaderRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LayoutChildren();
    // UI thread: all of rows at once.
    void AppendProperties(const controls::PropertyTexts& rows);

    // Header texts; user-interface thread only, like everything below.
    QString m_strSubject;
    QString m_strFrom;
    QString m_strTo;
    QString m_strDate;
    QFont m_boldFont;
    QFont m_normalFont;
    QListView* m_wndAttachments = nullptr;
    controls::AttachmentModel* m_attachmentModel = nullptr;
    QTableView* m_wndProperties = nullptr;
    controls::PropertyModel* m_propertyModel = nullptr;
    // What adding the last step's names or rows cost the window, layout
    // included: foreseen for the next step.
    ui::HandOverClock::duration m_attachCost{};
    ui::HandOverClock::duration m_propertyCost{};
    CCorvaneWebBrowser* m_wndBrowser = nullptr;
    int m_nLayout = kLayoutBelowHeader;
    QPlainTextEdit* m_wndNotes = nullptr;
};
