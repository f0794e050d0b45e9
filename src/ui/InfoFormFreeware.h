// The about box: the program's version, the copyright, the terms of use and the maker's
// links. Not modal, without owner and taskbar entry, fixed size; destroyed when closed.
// InfoDialogLauncher creates and shows it.
#pragma once

#include "common/Clock.h"
#include "system/DocumentOpener.h"

#include <QDialog>
#include <QMap>

class BannerPicture;
class QLabel;
class QPushButton;
class SettledPlacement;

class InfoFormFreeware final : public QDialog {
    Q_OBJECT
public:
    // The design's client area, 9390 x 6360 twips at 15 twips per pixel.
    static constexpr int kClientWidthPx = 626;
    static constexpr int kClientHeightPx = 424;
    // The indexes of the button group.
    enum BtnIndex : int { kBtnMail = 0, kBtnStartPage = 1, kBtnClose = 3, kBtnAbout = 4 };

    InfoFormFreeware(DocumentOpener& opener, const Clock& clock);

    // The button group's click handler; an unknown index does nothing.
    void BtnClick(int index);

    QPushButton* Btn(int index) const { return btn_.value(index); }
    QLabel* Label0() const { return label0_; }
    BannerPicture* Image1() const { return image1_; }
    // The placement at the first show; nullptr before it.
    SettledPlacement* Placement() const { return placement_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void Form_Load();

    DocumentOpener& opener_;
    const Clock& clock_;
    BannerPicture* image1_;
    QLabel* label0_;
    QMap<int, QPushButton*> btn_;
    SettledPlacement* placement_ = nullptr; // made at the first show
};
