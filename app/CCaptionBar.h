// The caption bar below the ribbon: one line of text, aligned left, that the
// commands and workers set through the frame.
#pragma once

#include <QFrame>

class QLabel;

class CCaptionBar : public QFrame {
    Q_OBJECT
public:
    explicit CCaptionBar(QWidget* parent = nullptr);

    // Shows text as one line shows it (ui::ToLine).
    void SetText(const QString& text);
    QString Text() const;

private:
    QLabel* m_label;
};
