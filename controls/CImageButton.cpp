// A flat icon push button: no edge until hovered, a darker icon at rest.
#include "controls/CImageButton.h"

#include "controls/Artwork.h"
#include "controls/TipText.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QUrl>
#include <qdrawutil.h>

namespace {

// Space between the button's left edge and the icon when there is a caption. It also pads sizeHint
// on every side and separates the icon from the caption's left edge.
constexpr int kImageMargin = 3;     // between the edge and an image beside a caption
constexpr int kTooltipWidth = 400;  // tooltips wrap at this width

// Converts to ARGB32 so each scan line can be walked as QRgb values. It then applies fn to every
// pixel except those whose red, green and blue are all zero, whatever their alpha. Fully
// transparent black pixels therefore keep their exact value.
template <typename PixelFn>
QImage MapPixels(const QImage& source, PixelFn fn)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if ((p & 0x00FFFFFFu) != 0) line[x] = fn(p);  // pure black stays
        }
    }
    // Copying the ratio back keeps a high-density image at the same logical size as its source.
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}

} // namespace

// Mouse tracking makes mouseMoveEvent arrive with no button held, which the hover logic relies on.
CImageButton::CImageButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setAutoDefault(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(32, 32));
    connect(this, &QAbstractButton::clicked, this, &CImageButton::OnClicked);
}

CImageButton::~CImageButton() = default;

bool CImageButton::AssignIcons(const QString& hoverImagePath, NormalIcon normal)
{
    // The image is loaded at the screen's pixel ratio, but never below 1.
    const qreal scale = qMax<qreal>(1.0, devicePixelRatioF());
    const QPixmap pixmap = QPixmap::fromImage(controls::LoadPicture(hoverImagePath, scale));
    // A failed load clears both images and repaints, so the button shows no icon rather than a
    // stale one.
    if (pixmap.isNull()) {
        m_hoverPixmap = QPixmap();
        m_normalPixmap = QPixmap();
        update();
        return false;
    }
    return AssignIconPixmap(pixmap, normal);
}

// The rest image is always derived from the hover image. Darker and Gray each produce one; any
// other NormalIcon leaves it null, and CurrentPixmap then falls back to the hover image.
bool CImageButton::AssignIconPixmap(const QPixmap& hover, NormalIcon normal)
{
    m_hoverPixmap = hover;
    m_normalPixmap = QPixmap();
    if (hover.isNull()) return false;
    if (normal == NormalIcon::Darker) m_normalPixmap = QPixmap::fromImage(MakeDarkImage(hover.toImage()));
    else if (normal == NormalIcon::Gray) m_normalPixmap = QPixmap::fromImage(MakeGrayImage(hover.toImage()));
    setIconSize(hover.deviceIndependentSize().toSize());
    updateGeometry();
    update();
    return true;
}

void CImageButton::AssignTooltip(const QString& text, bool activate)
{
    // Empty text is ignored, so the previous tooltip stays. The accessible name is only filled in
    // when none was set.
    if (text.isEmpty()) return;
    m_tooltip = text;
    m_tooltipActive = activate;
    if (accessibleName().isEmpty()) setAccessibleName(text);
    if (!activate) QToolTip::hideText();
}

void CImageButton::UseParentBackground(bool repaint)
{
    m_parentBackground = true;
    if (repaint) update();
}

// Style 0 shifts a pressed button by (1,1) and style 1 by (0,2). Any other value returns false and
// leaves the shift unchanged.
bool CImageButton::SetPressShift(int style)
{
    if (style == 0) m_pressShift = QPoint(1, 1);
    else if (style == 1) m_pressShift = QPoint(0, 2);
    else return false;
    return true;
}

void CImageButton::SetLinkTarget(const QString& url)
{
    m_linkTarget = url;
}

void CImageButton::SetDrawFlatFocus(bool on)
{
    m_drawFlatFocus = on;
    update();
}

const QPixmap& CImageButton::CurrentPixmap() const
{
    // A checkable button shows the hover image only while down or checked, ignoring hover. A plain
    // button also shows it while hovered.
    const bool pressed = isDown() || (isCheckable() && isChecked());
    const bool useHover = isCheckable() ? pressed : (pressed || m_hovered);
    if (useHover || m_normalPixmap.isNull()) return m_hoverPixmap;
    return m_normalPixmap;
}

// Without a caption the icon is centred. For example, a 60x40 button with a 32x32 icon gives x=14,
// y=4. With a caption the icon sits kImageMargin from the left. Only a non-checkable button's icon
// moves when pressed.
QRect CImageButton::IconRect() const
{
    const QSize size = m_hoverPixmap.deviceIndependentSize().toSize();
    const int x = text().isEmpty() ? (width() - size.width()) / 2 : kImageMargin;
    const int y = (height() - size.height()) / 2;
    QRect r(QPoint(x, y), size);
    if (isDown() && !isCheckable()) r.translate(m_pressShift);
    return r;
}

QSize CImageButton::sizeHint() const
{
    // A 32x32 icon gives 32+6+2=40 on each side. Without an icon the base is 16, giving 24. A
    // caption adds its text advance plus 6.
    QSize size = m_hoverPixmap.isNull() ? QSize(16, 16) : m_hoverPixmap.deviceIndependentSize().toSize();
    size += QSize(2 * kImageMargin + 2, 2 * kImageMargin + 2);
    if (!text().isEmpty()) size.rwidth() += fontMetrics().horizontalAdvance(text()) + 2 * kImageMargin;
    return size;
}

QSize CImageButton::minimumSizeHint() const
{
    // Keeps layouts from shrinking the button below its natural size.
    return sizeHint();
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect r = rect();
    const bool pressed = isDown() || (isCheckable() && isChecked());

    // With the parent's background, nothing is filled and the parent shows through.
    if (!m_parentBackground) {
        // A non-flat focused or default button gets a one-pixel black outline, and the rest is
        // drawn inside it.
        if (!isFlat() && (hasFocus() || isDefault())) {
            painter.setPen(Qt::black);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        painter.fillRect(r, pal.button());
    }

    // A pressed flat button is sunken and a pressed non-flat one gets a dark outline. At rest a
    // non-flat button is drawn raised, a hovered flat one gets a raised shade, and an idle flat
    // one gets no edge.
    if (pressed) {
        if (isFlat()) qDrawShadeRect(&painter, r, pal, true, 1);
        else {
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    } else if (!isFlat()) {
        qDrawWinButton(&painter, r, pal, false);
    } else if (m_hovered) {
        qDrawShadeRect(&painter, r, pal, false, 1);
    }

    const QPixmap& pixmap = CurrentPixmap();
    if (!pixmap.isNull()) {
        const QRect target = IconRect();
        if (isEnabled()) {
            painter.drawPixmap(target, pixmap);
        } else {
            QStyleOption option;
            option.initFrom(this);
            painter.drawPixmap(target, style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option));
        }
    }

    if (!text().isEmpty()) {
        QRect caption = rect();
        // The caption starts after the icon, with a margin on each side of it.
        if (!pixmap.isNull()) caption.setLeft(kImageMargin + pixmap.deviceIndependentSize().toSize().width() + kImageMargin);
        // The caption shifts for a checked state too, while the icon shifts only while held down.
        if (pressed) caption.translate(m_pressShift);
        style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextWordWrap, pal, isEnabled(), text(),
                              QPalette::ButtonText);
    }

    if (hasFocus() && (!isFlat() || m_drawFlatFocus)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

bool CImageButton::event(QEvent* event)
{
    // The event is always consumed, so QPushButton never shows its own tooltip. When inactive, any
    // tooltip on screen is hidden.
    if (event->type() == QEvent::ToolTip) {
        if (m_tooltipActive && !m_tooltip.isEmpty()) {
            const auto* help = static_cast<QHelpEvent*>(event);
            QToolTip::showText(help->globalPos(), controls::WrapTipLines(m_tooltip, QToolTip::font(), kTooltipWidth), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QPushButton::event(event);
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // A drag that started elsewhere does not light the button up.
    if (!QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) EnterHover();
}

void CImageButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    LeaveHover();
}

void CImageButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // While the mouse is held down the button keeps getting moves, so leaving its rectangle ends
    // the hover here. Coming back in without the left button sets the hover again.
    if (!rect().contains(event->position().toPoint())) LeaveHover();
    else if (!m_hovered && !event->buttons().testFlag(Qt::LeftButton)) EnterHover();
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    LeaveHover();
}

void CImageButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Losing window activation or being disabled clears the hover look.
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow())
        || (event->type() == QEvent::EnabledChange && !isEnabled()))
        LeaveHover();
}

void CImageButton::EnterHover()
{
    // Only flat, enabled buttons track hover, and a repeated enter causes no repaint.
    if (!isFlat() || m_hovered || !isEnabled()) return;
    m_hovered = true;
    update();
}

void CImageButton::LeaveHover()
{
    if (!isFlat() || !m_hovered) return;
    m_hovered = false;
    update();
}

void CImageButton::OnClicked()
{
    // fromUserInput also accepts an address typed without a scheme.
    if (!m_linkTarget.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(m_linkTarget));
}

QImage CImageButton::MakeDarkImage(const QImage& source)
{
    return MapPixels(source, [](QRgb p) {
        // Each channel is scaled by 3/4 with alpha kept: (200,100,40) becomes (150,75,30).
        return qRgba(qRed(p) * 3 / 4, qGreen(p) * 3 / 4, qBlue(p) * 3 / 4, qAlpha(p));
    });
}

QImage CImageButton::MakeGrayImage(const QImage& source)
{
    return MapPixels(source, [](QRgb p) {
        // The weighted sum is truncated: pure red (255,0,0) gives grey 76.
        const int grey = static_cast<int>(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
        return qRgba(grey, grey, grey, qAlpha(p));
    });
}
