#pragma once

#include <QWidget>

namespace printing {

class PageStore;

// Paints one prepared page at a given number of pixels per millimetre.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setDocument(const PageStore *document) { m_doc = document; }
    void setPage(int index); // 0-based; -1 for none
    void setScale(double pixelsPerMm);
    double scale() const { return m_scale; }
    QSize sizeHint() const override;

    static constexpr int border = 12; // grey space around the paper

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const PageStore *m_doc = nullptr;
    int m_page = -1;
    double m_scale = 1;
};

} // namespace printing
