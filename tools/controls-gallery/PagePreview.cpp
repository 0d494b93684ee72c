// Gallery pages of the preview pane: a mail, a contact, a note and the browser's safety demo.
#include "GalleryPage.h"

#include "controls/CCorvaneStaticViewer.h"
#include "controls/CCorvaneWebBrowser.h"
#include "platform/File.h"
#include "platform/TextFile.h"
#include "platform/qt/QtText.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

// The gallery's stand-in for the private temporary subfolder.
QTemporaryDir& PreviewFolder()
{
    // A single folder for the whole run, made on the first call. Every pane's preview files are
    // written into it, and QTemporaryDir removes the folder when this static is destroyed at exit.
    static QTemporaryDir folder;
    return folder;
}

// Writes html as the program writes preview files (UTF-16LE with a byte-order
// mark) and returns the path.
QString WritePreviewFile(const QString& name, const QString& html)
{
    // name is a plain file name inside the folder. The mail page and the safety page each pass
    // their own name, while every NewPane call writes TmpBlank.html again with the same text.
    const QString path = PreviewFolder().filePath(name);
    platform::WriteUtf16LeFile(platform::ToPath(ui::FromQString(path)), ui::FromQString(html), true);
    return path;
}

CCorvaneStaticViewer* NewPane(QWidget* parent)
{
    // The pane is made as a child of parent, so Page can later find the page through parentWidget.
    auto* pane = new CCorvaneStaticViewer(parent);
    pane->setWindowTitle("Preview");
    pane->SetPreviewFolder(PreviewFolder().path());
    // The folder is set and the contents reset before the first document. A blank document is then
    // shown, so the contact and note pages, which show no mail body, still hold an empty document.
    pane->ResetContents();
    pane->ShowDocument(WritePreviewFile("TmpBlank.html", "<html><head><title></title></head><body></body></html>"));
    return pane;
}

// Lays out the pane's parent as the page: an optional word-wrapped caption first, then the pane.
// The parent must have no layout yet, because a widget takes only one layout.
QWidget* Page(CCorvaneStaticViewer* pane, const QString& caption = {})
{
    auto* page = pane->parentWidget();
    auto* layout = new QVBoxLayout(page);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    // Stretch factor 1 gives the pane all the spare height, so the caption keeps only its own
    // height.
    layout->addWidget(pane, 1);
    return page;
}

const char* const kMailHtml = R"(<html><head><meta charset="utf-8"><style>
body { font-family: 'DejaVu Sans', sans-serif; font-size: 13px; color: #202124; margin: 14px; }
h2 { font-size: 16px; color: #1f3b64; margin: 0 0 10px; }
table { border-collapse: collapse; margin: 10px 0; }
th, td { border: 1px solid #c9ced8; padding: 4px 10px; text-align: right; }
th { background: #eef1f6; } td:first-child, th:first-child { text-align: left; }
.sig { color: #6a7080; margin-top: 18px; }
</style></head><body>
<p>Hi all,</p>
<h2>Second quarter at a glance</h2>
<p>The figures are in. Orders grew in every region; the details are in the attached workbook,
and the agenda for the spring offsite is attached as well.</p>
<table><tr><th>Region</th><th>Q1</th><th>Q2</th><th>Change</th></tr>
<tr><td>North</td><td>1,240</td><td>1,410</td><td>+13.7%</td></tr>
<tr><td>South</td><td>980</td><td>1,035</td><td>+5.6%</td></tr>
<tr><td>West</td><td>1,515</td><td>1,602</td><td>+5.7%</td></tr></table>
<p>Please send questions before Friday. The venue details are on
<a href="https://northwind.example/offsite">our intranet page</a>.</p>
<p class="sig">Ada Lovelace<br>Planning, Northwind Traders</p>
</body></html>)";

QWidget* MailPage()
{
    auto* page = new QWidget;
    auto* pane = NewPane(page);
    // Four header texts; the contact and note pages below leave some of them empty to show blank
    // fields.
    pane->SetHeaderTexts({"Quarterly figures and the spring offsite", "Ada Lovelace",
                          "Bob Marsh; Carol Nguyen; Planning Team", "04/07/2013 14:30:00"});
    // Seven attachment names of different kinds; the last one has no extension.
    for (const char* name : {"Q2 figures.xlsx", "Offsite agenda.pdf", "Venue.jpg", "Minutes.docx", "Notes.txt",
                             "Slides.zip", "unnamed"})
        pane->AddAttachment(name);
    pane->SetPaneVisibility(true, false);
    // The mail body replaces the blank document that NewPane showed.
    pane->ShowDocument(WritePreviewFile("Tmp3F2A.html", kMailHtml));
    return Page(pane);
}

QWidget* ContactPage()
{
    auto* page = new QWidget;
    auto* pane = NewPane(page);
    pane->SetHeaderTexts({"Ada Lovelace", "ada@northwind.example", "", "12/03/2012 09:15:00"});
    pane->AddAttachment("ContactPicture.jpg");
    pane->ShowNotes(true);
    pane->SetNotesText("Met at the spring trade fair.\nPrefers e-mail to phone calls.\n"
                       "Assistant: Grace (ext. 214).");
    pane->ShowProperties(true);
    // The values include an empty one, one with a trailing space and two date texts that are not
    // valid dates, so the list shows how such values look.
    pane->AppendProperties({{"Full Name", "Ada Lovelace "},
                            {"Company", "Northwind Traders"},
                            {"Job Title", "Head of Planning"},
                            {"Email Address1", "ada@northwind.example"},
                            {"Email Address2", ""},
                            {"Home Page", "https://northwind.example"},
                            {"Business Phone Number", "+44 20 7946 0123"},
                            {"Mobile Phone Number", "+44 7700 900123"},
                            {"Business Street", "12 Harbour Road"},
                            {"Business City", "Bristol"},
                            {"Business Postal Code", "BS1 4QA"},
                            {"Business Country", "United Kingdom"},
                            {"Birthday", "Invalid DateTime"},
                            {"Wedding Anniversary", "2008,06,21"},
                            {"Categories", "Customers; Planning"}});
    return Page(pane);
}

QWidget* NotePage()
{
    auto* page = new QWidget;
    auto* pane = NewPane(page);
    pane->SetHeaderTexts({"Packing list for the offsite", "", "", "02/05/2013 18:02:11"});
    pane->ShowNotes(true);
    // Notes shown and properties hidden. This page shows no document beyond the blank one from
    // NewPane.
    pane->ShowProperties(false);
    pane->SetNotesText("- Projector adapter (HDMI and USB-C)\n- Printed agendas, 20 copies\n"
                       "- Name badges\n- Extension lead\n- Spare batteries for the clicker");
    return Page(pane);
}

// A mail body holding a script, a remote image, an inline image and two links. The text in each
// box says what must be seen when the browser refuses that part.
const char* const kHostileHtml = R"(<html><head><meta charset="utf-8"><title>as written</title><style>
body { font-family: 'DejaVu Sans', sans-serif; font-size: 13px; margin: 14px; }
.box { border: 1px solid #c9ced8; padding: 8px 12px; margin: 8px 0; background: #f7f8fa; }
img { border: 1px dashed #8a92a6; width: 120px; height: 40px; display: block; margin-top: 6px; }
</style></head><body>
<div class="box" id="script">Scripts are off: this line stays as written.</div>
<script>
document.getElementById('script').textContent = 'SCRIPT RAN: this must never show.';
document.title = 'script ran';
</script>
<div class="box">A remote image (a tracking pixel) is never fetched: the frame below holds no picture.
<img src="http://192.0.2.7/pixel.png" alt=""></div>
<div class="box">An inline image is shown:
<img src="data:image/svg+xml;utf8,%3Csvg xmlns='http://www.w3.org/2000/svg' width='120' height='40'%3E%3Crect width='120' height='40' fill='%23dfe7f5'/%3E%3Ctext x='60' y='25' font-size='13' text-anchor='middle' fill='%231f3b64'%3Einline%3C/text%3E%3C/svg%3E"></div>
<div class="box">Links do not open: <a href="https://example.org/">click me</a>,
<a href="https://example.org/" target="_blank">or me, in a new window</a>.</div>
</body></html>)";

QWidget* SafetyPage()
{
    auto* page = new QWidget;
    auto* pane = NewPane(page);
    pane->SetHeaderTexts({"You have won! Click the link below", "Totally Legit Sender", "you", "01/04/2013 00:00:01"});
    pane->SetPaneVisibility(true, false);
    pane->ShowDocument(WritePreviewFile("Tmp66B1.html", kHostileHtml));
    // Page puts the caption at layout index 0 and the pane after it.
    QWidget* result = Page(pane, "A mail with a script, a remote image and links: none of them runs, loads or opens.");
    auto* counts = new QLabel(page);
    // Index 1 places the count label between the caption and the pane. The static_cast depends on
    // Page having given page a QVBoxLayout.
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(1, counts);
    // The counter is shared through shared_ptr by both lambdas. It therefore outlives this
    // function for as long as the connected lambda keeps it.
    auto refused = std::make_shared<int>(0);
    const auto show = [counts, refused] { counts->setText(QString("Refused link clicks: %1").arg(*refused)); };
    // Shows "Refused link clicks: 0" before any click.
    show();
    // counts is the context object, so the connection ends when the label is deleted. Each
    // navigationRefused signal adds one and rewrites the text; after two refused clicks it reads
    // "Refused link clicks: 2".
    QObject::connect(pane->Browser(), &CCorvaneWebBrowser::navigationRefused, counts, [refused, show] {
        ++*refused;
        show();
    });
    return result;
}

// main sorts titles as strings, so these four tabs come out in the order "Preview pane",
// "(contact)", "(note)", "(safety demo)", because the shortest title is a prefix of the others.
const gallery::Registration kMail{"Preview pane", MailPage};
const gallery::Registration kContact{"Preview pane (contact)", ContactPage};
const gallery::Registration kNote{"Preview pane (note)", NotePage};
const gallery::Registration kSafety{"Preview pane (safety demo)", SafetyPage};

} // namespace
