#pragma once

#include "widgets/DesktopColorScheme.h"
#include "widgets/TrendsDefines.h"

#include <QObject>
#include <QPalette>

class QComboBox;

// Makes the application light or dark as the desktop prefers. Without a Qt platform theme a desktop set to
// dark says so only through its colour-scheme preference and Qt's palette stays light; where that
// preference disagrees with the palette, the application takes a palette of the preferred appearance, and
// gives the platform's palette back when the two agree again. Without a published preference the
// palette's own lightness decides, as it always does (TrendsDefines::currentAppearance). A palette the
// platform sets later (a Qt platform theme following the desktop) becomes the platform's palette.
//
// A combo box's pop-up list, where the style draws it as a menu, fills its items with the Window of the
// menus' palette, which the dark variant for menus lightens (applyDarkPalette): as it opens, the list
// takes the Window of its own combo box instead, so that its items read in either appearance.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(DesktopColorScheme* scheme, QObject* parent = nullptr);

    // The appearance the application takes: the desktop's preference where there is one, else the
    // platform palette's.
    static TrendsDefines::Appearance appearanceFor(DesktopColorScheme::Preference preference,
                                                   TrendsDefines::Appearance platformAppearance);

    static QPalette darkPalette();
    static QPalette lightPalette();

    // Makes the application dark: the dark palette, and for menus, check boxes and radio buttons a variant
    // of it in which their unticked indicators stand out. Setting any other application palette later
    // drops the variants again.
    static void applyDarkPalette();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(DesktopColorScheme::Preference preference);
    void setApplicationPalette(TrendsDefines::Appearance appearance);
    void restorePlatformPalette();
    static void fillPopupItemsLikeTheirComboBox(QComboBox* combo);

    DesktopColorScheme* scheme_;
    QPalette platformPalette_;
    bool replacedPalette_ = false;
    bool settingPalette_ = false;
};
