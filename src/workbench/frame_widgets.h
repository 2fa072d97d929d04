// Small widgets of the main window's frame: the header bar with its three
// sections, the three-panel status bar with its width rule, and the program's
// picture shared by the login box, the main window and the about box.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <QWidget>

class QPushButton;

namespace kv {

// Check-out state images of the header's third section.
enum class CheckImage { None = -1, Unchecked = 0, CheckedByMe = 1, CheckedByOther = 2 };

// Header bar: "Navigator" (clickable), the title of the page shown (not
// clickable), and the centred check-out state with its image (clickable).
class HeaderBar : public QWidget {
    Q_OBJECT
public:
    explicit HeaderBar(QWidget *parent = nullptr);

    QString sectionText(int section) const;
    void setTitle(const QString &title);
    void setCheckState(const QString &text, CheckImage image);
    CheckImage checkImage() const { return image; }

    QPushButton *navigatorSection() const { return navButton; }
    QPushButton *stateSection() const { return stateButton; }

Q_SIGNALS:
    void navigatorClicked();
    void stateClicked();

private:
    QPushButton *navButton;
    QLabel *titleLabel;
    QPushButton *stateButton;
    CheckImage image = CheckImage::None;
};

// Widths of the status panels for a bar width: panel 0 fits its text with a
// margin of 20, panel 1 takes what the others leave with a margin of 30.
struct PanelWidths { int project; int folders; };
PanelWidths statusPanelWidths(int barWidth, int projectTextWidth, int developerTextWidth);

// Status bar with the panels project, folders, developer.
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget *parent = nullptr);
    void setPanelText(int panel, const QString &text);
    QString panelText(int panel) const;
    int panelWidth(int panel) const;
    // The resize step: recompute the widths of panels 0 and 1.
    void relayoutPanels();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QLabel *panels[3];
};

// The program's picture, drawn once.
QPixmap programPicture(int size = 96);

} // namespace kv
