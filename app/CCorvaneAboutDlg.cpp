// The About box.
#include "app/CCorvaneAboutDlg.h"

#include "app/AppSettings.h"
#include "app/AppTexts.h"
#include "app/CTessalyApp.h"
#include "controls/PlainTip.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr char kMailtoPrefix[] = "mailto:";
constexpr char kRightsNotice[] = "\u00A9 Lumeris developers. All rights reserved.";
constexpr char kBanner[] = ":/images/about-banner.svg";
constexpr char kUrlProperty[] = "linkUrl";

// Renders the SVG into a pixmap of size times ratio device pixels and tags it with that ratio, so
// it shows at size logical pixels and stays sharp; 400x80 at ratio 1.5 gives 600x120 pixels. The
// transparent fill keeps any area the SVG leaves blank see-through, and a resource that cannot
// load leaves only that fill.
QPixmap BannerPixmap(const QSize& size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer{QString(kBanner)};
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

QUrl CCorvaneAboutDlg::LinkUrl(const QString& prefix, const QString& address)
{
    if (prefix == kMailtoPrefix) {
        // One plain address: nothing that would add recipients, headers or a body.
        static const QRegularExpression plainAddress(
            QStringLiteral("^[A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
        if (!plainAddress.match(address).hasMatch()) return {};
        QUrl url;
        url.setScheme("mailto");
        url.setPath(address);
        return url;
    }
    if (!prefix.isEmpty()) return {};
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty()) {
        return {};
    }
    return url;
}

CCorvaneAboutDlg::CCorvaneAboutDlg(QWidget* parent) : CCorvaneDialog(parent)
{
    setObjectName("IDD_ABOUTBOX");
    // No close box: the surface is the caption, and OK ends the box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Title and rights notice share this font; a pixel size keeps it the same on every screen.
    m_fontHeading = QFont("Arial");
    m_fontHeading.setStyleHint(QFont::SansSerif);
    m_fontHeading.setPixelSize(15);
    m_fontHeading.setWeight(QFont::DemiBold);

    // The banner's size in dialog units also fixes the dialog's width below, so the whole box is
    // exactly as wide as the banner.
    const QSize bannerSize = DialogUnits(263, 52);
    auto* banner = new QLabel;
    banner->setObjectName("AboutBanner");
    banner->setAccessibleName("Lumeris banner");
    banner->setPixmap(BannerPixmap(bannerSize, devicePixelRatioF()));
    banner->setFixedSize(bannerSize);

    m_lblTitle = controls::AsPlainText(new QLabel);
    m_lblTitle->setObjectName("IDC_ABOUT_TITLE");
    m_lblTitle->setAlignment(Qt::AlignCenter);
    m_btnWebSite = new QPushButton;
    m_btnWebSite->setObjectName("IDC_COMPANY_URL");
    m_btnSupport = new QPushButton;
    m_btnSupport->setObjectName("IDC_SUPPORT_MAIL");
    m_btnSales = new QPushButton;
    m_btnSales->setObjectName("IDC_SALES_MAIL");
    m_lblRights = controls::AsPlainText(new QLabel);
    m_lblRights->setObjectName("IDC_ABOUT_RIGHTS");
    m_lblRights->setAlignment(Qt::AlignCenter);
    m_lblRights->setWordWrap(true);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // MakeButton turns autoDefault off, and the base class drops Enter anyway, so being the
    // default only marks the button visually.
    m_btnOk = MakeButton("OK", "IDOK", "OK");
    m_btnOk->setDefault(true);

    auto* links = new QVBoxLayout;
    links->setSpacing(2);
    // The three links are flat buttons styled as underlined link text in the palette's link
    // colour. They are not auto-default, so taking focus never makes one of them the default
    // button.
    for (QPushButton* link : {m_btnWebSite, m_btnSupport, m_btnSales}) {
        link->setAutoDefault(false);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet("QPushButton { color: palette(link); text-decoration: underline;"
                            " border: none; padding: 0px; text-align: left; }"
                            "QPushButton:focus { outline: 1px dotted palette(link); }");
        links->addWidget(link, 0, Qt::AlignHCenter);
    }

    auto* body = new QVBoxLayout;
    // Margins in dialog units, converted in the dialog's font: 6 units on each side, 8 above and 4
    // below.
    body->setContentsMargins(DialogUnits(6, 0).width(), DialogUnits(0, 8).height(),
                             DialogUnits(6, 0).width(), DialogUnits(0, 4).height());
    body->addWidget(m_lblTitle);
    body->addSpacing(DialogUnits(0, 4).height());
    body->addLayout(links);
    body->addSpacing(DialogUnits(0, 6).height());
    body->addWidget(m_lblRights);
    body->addSpacing(DialogUnits(0, 3).height());
    body->addWidget(separator);
    body->addSpacing(DialogUnits(0, 4).height());
    // OK is at least 50 dialog units wide, centred in its row.
    body->addLayout(CenteredButtons({m_btnOk}, 50));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addLayout(body);
    setFixedWidth(bannerSize.width());

    // accept ends the exec in DoModal with QDialog::Accepted.
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* link : {m_btnWebSite, m_btnSupport, m_btnSales}) {
        // The URL is read from the property at click time, so the button opens the address SetLink
        // stored for this showing. An invalid URL, which SetLink also disables, opens nothing.
        connect(link, &QPushButton::clicked, this, [link] {
            const QUrl url = link->property(kUrlProperty).toUrl();
            if (url.isValid()) theApp().OpenUrl(url);
        });
    }
}

CCorvaneAboutDlg::~CCorvaneAboutDlg() = default;

void CCorvaneAboutDlg::SetLink(QPushButton* link, const QString& prefix, const QString& address,
                               const QString& tooltip)
{
    // What is shown is what opens: the address read once per showing.
    const QUrl url = LinkUrl(prefix, address);
    // The checked URL is kept on the button itself, so the click handler needs no other state.
    link->setProperty(kUrlProperty, url);
    link->setText(address);
    link->setToolTip(tooltip);
    link->setAccessibleName(tooltip);
    link->setAccessibleDescription(url.toString());
    // A refused address is still shown as text, but its button is disabled.
    link->setEnabled(url.isValid());
    // The layout centres each link at its own width, so the button is resized to fit the new text.
    link->adjustSize();
}

bool CCorvaneAboutDlg::OnInitDialog()
{
    // An empty prefix selects the http/https check in LinkUrl; the two mail links use the mailto
    // check.
    SetLink(m_btnWebSite, {}, app::CompanySite(), "Company website");
    SetLink(m_btnSupport, kMailtoPrefix, app::SupportAddress(), "Support email address");
    SetLink(m_btnSales, kMailtoPrefix, app::SalesAddress(), "Sales email address");
    m_lblRights->setFont(m_fontHeading);
    m_lblRights->setText(kRightsNotice);
    m_lblRights->setAccessibleName(kRightsNotice);
    m_lblTitle->setFont(m_fontHeading);
    m_lblTitle->setText(app::text::kProductTitle);
    m_lblTitle->setAccessibleName(app::text::kProductTitle);
    setWindowTitle(app::text::kProductTitle);
    setAccessibleName(app::text::kProductTitle);
    return true;
}

// Every point of the surface works as the caption: a press there drags the window.
void CCorvaneAboutDlg::mousePressEvent(QMouseEvent* event)
{
    // Other buttons keep the base class handling.
    if (event->button() != Qt::LeftButton) {
        CCorvaneDialog::mousePressEvent(event);
        return;
    }
    event->accept();
    // startSystemMove hands the drag to the window system and returns false where that is not
    // supported; only then does the manual drag below take over.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    m_dragging = true;
    // The offset from the frame's top-left corner to the pointer: with the pointer at (500,300)
    // and the frame at (420,260) it is (80,40), and each move puts the frame at the pointer minus
    // (80,40).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CCorvaneAboutDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        CCorvaneDialog::mouseMoveEvent(event);
        return;
    }
    // Moves the window so the point first pressed stays under the pointer.
    move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void CCorvaneAboutDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on any button's release, so a manual drag never continues after the press ends.
    m_dragging = false;
    CCorvaneDialog::mouseReleaseEvent(event);
}
