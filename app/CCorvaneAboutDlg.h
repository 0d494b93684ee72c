// The About box: banner, product title, the maker's links, rights notice, OK.
#pragma once

#include "app/CCorvaneDialog.h"

#include <QFont>
#include <QPoint>
#include <QUrl>

class QLabel;
class QPushButton;

// Owned by the main frame for its whole life and shown again at every About.
// The whole surface drags the window; it has no close box, so it ends through
// OK or the window manager's close (Alt+F4). User-interface thread.
class CCorvaneAboutDlg : public CCorvaneDialog {
    Q_OBJECT
public:
    explicit CCorvaneAboutDlg(QWidget* parent = nullptr);
    ~CCorvaneAboutDlg() override;

    // What a link opens: with the prefix "mailto:" a mailto address for a
    // plain e-mail address; without a prefix an http or https address. An
    // empty (invalid) QUrl for anything else, which then opens nothing.
    static QUrl LinkUrl(const QString& prefix, const QString& address);

    // The controls, for the tests.
    QLabel* TitleLabel() const { return m_lblTitle; }
    QLabel* RightsLabel() const { return m_lblRights; }
    QPushButton* WebSiteLink() const { return m_btnWebSite; }
    QPushButton* SupportLink() const { return m_btnSupport; }
    QPushButton* SalesLink() const { return m_btnSales; }
    QPushButton* OkButton() const { return m_btnOk; }

protected:
    // Fills the texts and links.
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetLink(QPushButton* link, const QString& prefix, const QString& address, const QString& tooltip);

    QFont m_fontHeading;
    QPushButton* m_btnWebSite = nullptr;
    QPushButton* m_btnSupport = nullptr;
    QPushButton* m_btnSales = nullptr;
    QLabel* m_lblRights = nullptr;
    QLabel* m_lblTitle = nullptr;
    QPushButton* m_btnOk = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;  // pointer position inside the window while dragging
};
