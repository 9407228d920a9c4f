#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class TDTModulo;

namespace ui {

// Base of every window of the program: absolute geometry given as the outer
// size (frame and caption included), centred on the desktop, shown modally,
// and only hidden when closed so it reopens as it was left.
class Form : public QDialog
{
    Q_OBJECT
public:
    enum class BorderIcons
    {
        CloseOnly,
        CloseMinMax,
        None
    };

    explicit Form(QWidget *parent = nullptr);

    // Outer size as laid out; the client area is 8 px narrower and 27 px lower.
    void setOuterSize(int width, int height);
    void setBorderIcons(BorderIcons icons);
    void centreOnDesktop();
    // Shows the window modally, centred; returns the dialog result.
    int showModal();

    // Helpers for laying out controls at absolute positions.
    QFrame *addBevel(); // fills the client area
    QLabel *addLabel(const QString &text, int left, int top, int width = -1, int height = -1);

    static constexpr int frameWidth = 8;
    static constexpr int frameHeight = 27;

    // How a window's data-aware controls reach the data module: bind runs at
    // once when the module exists, else when the window is first shown, and
    // again for a new module.
    void onBind(std::function<void(TDTModulo &)> bind);

protected:
    void showEvent(QShowEvent *event) override;
    // Esc does not close the program's windows; only their buttons and close box do.
    // Where no button is the default, Enter does nothing either.
    void keyPressEvent(QKeyEvent *event) override;
    void setEnterIgnored(bool ignored) { m_enterIgnored = ignored; }

private:
    void bindControls();

    bool m_enterIgnored = false;
    std::vector<std::function<void(TDTModulo &)>> m_binders;
    TDTModulo *m_boundTo = nullptr;
};

// Colour of a control's text, and whether it is bold.
void setTextColour(QWidget *widget, const QColor &colour, bool bold = false);
// A raised panel with a centred maroon bold caption of the given pixel size.
QLabel *addTitlePanel(QWidget *parent, const QString &caption, const QRect &geometry,
                      int pixelSize);

// The program's default font ("MS Sans Serif" 8 pt, substituted where absent).
QFont defaultFont();
// Installs the default font and its substitution for the whole application.
void installDefaultFont();

} // namespace ui
