#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// Shows a QR code on white, as large as the widget allows in whole pixels
// per module, so that a phone's camera reads it off the screen.
class QrCodeView : public QWidget
{
public:
    explicit QrCodeView(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace ui
