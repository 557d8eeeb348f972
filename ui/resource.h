// Resource and control ids of the dialogs.
#pragma once

// Icons and bitmaps.
constexpr int IDI_MAINFRAME = 128;
// LoadBitmapResource finds a picture by comparing this id with its table rows; an id without a row
// there yields a null QImage, not an error.
constexpr int IDB_DIAL_FACE = 130;
constexpr int IDB_GLOBE = 134;
constexpr int IDB_SLIDER_THUMB = 135;

// Dialog templates.
constexpr int IDD_MAIN_DIALOG = 102;
constexpr int IDD_ABOUT_BOX = 132;

// Main dialog controls.
constexpr int IDC_FSB_DOWN = 1001;
constexpr int IDC_AGP_DOWN = 1002;
constexpr int IDC_FSB_UP = 1004;
constexpr int IDC_AGP_UP = 1005;
constexpr int IDC_SET_VALUES = 1006;
constexpr int IDC_GET_VALUES = 1007;
constexpr int IDC_CURRENT_CPU = 1009;
constexpr int IDC_CURRENT_FSB = 1010;
constexpr int IDC_CURRENT_MEMORY = 1011;
constexpr int IDC_CURRENT_AGP = 1012;
constexpr int IDC_CURRENT_PCI = 1013;
// Same clock order as the current row, five higher: CPU 1009 + 5 = 1014, PCI 1013 + 5 = 1018.
constexpr int IDC_SELECTED_CPU = 1014;
constexpr int IDC_SELECTED_FSB = 1015;
constexpr int IDC_SELECTED_MEMORY = 1016;
constexpr int IDC_SELECTED_AGP = 1017;
constexpr int IDC_SELECTED_PCI = 1018;
// The gauges keep that order too, so each is its selected id plus five.
constexpr int IDC_CPU_GAUGE = 1019;
constexpr int IDC_FSB_GAUGE = 1020;
constexpr int IDC_MEMORY_GAUGE = 1021;
constexpr int IDC_AGP_GAUGE = 1022;
constexpr int IDC_PCI_GAUGE = 1023;
constexpr int IDC_ABOUT = 1024;
constexpr int IDC_FSB_SLIDER = 1028;
constexpr int IDC_AGP_SLIDER = 1029;

// About box controls.
constexpr int IDC_PRODUCT_LINE = 1025;
// Fills the gap between IDC_ABOUT (1024) and IDC_FSB_SLIDER (1028), so no control id repeats
// across the two dialogs.
constexpr int IDC_WEB_LINK = 1026;
constexpr int IDC_PICTURE_FRAME = 1027;
