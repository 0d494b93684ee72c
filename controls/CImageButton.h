// A flat icon push button: no edge until hovered, a darker icon at rest.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QString>

// At rest the button shows no border and its normal icon (by default a darker copy
// of the hover icon); under the mouse a raised edge and the hover icon; pressed a
// sunken edge and the icon shifted by the pressed shift. Used for the icon-only
// search buttons of the dialogs:
//   button->AssignIcons(":/images/app-search.svg", CImageButton::NormalIcon::Darker);
//   button->AssignTooltip("Search file(s)...", true);
//   button->UseParentBackground(false);
class CImageButton : public QPushButton {
    Q_OBJECT
public:
    // How the normal (resting) icon is made from the hover icon.
    enum class NormalIcon { None, Darker, Gray };

    explicit CImageButton(QWidget* parent = nullptr);
    ~CImageButton() override;

    // Loads the hover icon from an image file or resource at its natural size (SVG:
    // its own width and height) and makes the normal icon from it. Returns false,
    // keeping no icon, when the image cannot be read.
    bool AssignIcons(const QString& hoverImagePath, NormalIcon normal = NormalIcon::Darker);
    // The same from a pixmap already in hand (its device pixel ratio is kept).
    bool AssignIconPixmap(const QPixmap& hover, NormalIcon normal = NormalIcon::Darker);
    // Sets the tooltip text (ignored when empty) and turns the tooltip on or off.
    // Long texts wrap at 400 pixels. The text also becomes the accessible name
    // unless one was set.
    void AssignTooltip(const QString& text, bool activate = true);
    // Draws the parent's background under the button instead of the button face.
    void UseParentBackground(bool repaint);
    // How far the icon moves while pressed: style 0 is (1, 1), style 1 is (0, 2);
    // returns false and changes nothing for any other style.
    bool SetPressShift(int style);
    // A link opened with the desktop's default handler when the button is clicked.
    void SetLinkTarget(const QString& url);
    // A focus rectangle on a flat button (off by default).
    void SetDrawFlatFocus(bool on);

    bool IsHovered() const { return m_hovered; }
    QPoint PressShift() const { return m_pressShift; }
    const QPixmap& HoverPixmap() const { return m_hoverPixmap; }
    const QPixmap& NormalPixmap() const { return m_normalPixmap; }
    QString TooltipText() const { return m_tooltip; }
    bool IsTooltipActive() const { return m_tooltipActive; }
    // Where the icon is drawn in the current state (widget coordinates).
    QRect IconRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Each colour channel c becomes c - 0.25 c, truncated; alpha stays.
    static QImage MakeDarkImage(const QImage& source);
    // Each pixel becomes the grey 0.299 R + 0.587 G + 0.114 B, truncated; alpha stays.
    static QImage MakeGrayImage(const QImage& source);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void EnterHover();
    void LeaveHover();
    void OnClicked();
    const QPixmap& CurrentPixmap() const;

    QPixmap m_hoverPixmap;   // drawn while hovered or pressed
    QPixmap m_normalPixmap;  // drawn otherwise; null: the hover pixmap
    QString m_tooltip;
    QString m_linkTarget;
    QPoint m_pressShift{1, 1};
    bool m_hovered = false;
    bool m_tooltipActive = false;
    bool m_parentBackground = false;
    bool m_drawFlatFocus = false;
};
