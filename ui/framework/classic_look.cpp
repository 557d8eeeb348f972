/*
 * Gives the application a classic desktop look by replacing Qt's style, palette and default font
 * in one call. ApplyClassicLook works through the colour table first and then overrides the
 * disabled text roles. It registers the substitute faces and builds the default font through
 * DialogFont, which the dialogs also use for their template fonts.
 */
#include "ui/framework/classic_look.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

struct PaletteEntry {
    QPalette::ColorRole role;
    QRgb colour;
};
// The classic desktop colour scheme.
constexpr PaletteEntry kClassicScheme[] = {
    {QPalette::Window, 0xFFD4D0C8},
    {QPalette::WindowText, 0xFF000000},
    {QPalette::Base, 0xFFFFFFFF},
    {QPalette::AlternateBase, 0xFFD4D0C8},
    {QPalette::Text, 0xFF000000},
    {QPalette::Button, 0xFFD4D0C8},
    {QPalette::ButtonText, 0xFF000000},
    {QPalette::Light, 0xFFFFFFFF},
    {QPalette::Midlight, 0xFFD4D0C8},
    {QPalette::Mid, 0xFFA0A0A0},
    {QPalette::Dark, 0xFF808080},
    {QPalette::Shadow, 0xFF404040},
    {QPalette::Highlight, 0xFF0A246A},
    {QPalette::HighlightedText, 0xFFFFFFFF},
    {QPalette::ToolTipBase, 0xFFFFFFE1},
    {QPalette::ToolTipText, 0xFF000000},
    {QPalette::BrightText, 0xFFFFFFFF},
};

// Faces that stand in for the dialog font, nearest first.
const QStringList kSansSubstitutes = {"Microsoft Sans Serif", "Nimbus Sans", "Liberation Sans", "Arial",
                                      "Helvetica", "DejaVu Sans"};

}  // namespace

void ApplyClassicLook(QApplication& application) {
    // create() returns null when the style is not available, and the current style then stays.
    if (QStyle* style = QStyleFactory::create("Windows")) application.setStyle(style);
    QPalette palette;
    for (const PaletteEntry& entry : kClassicScheme) palette.setColor(entry.role, QColor::fromRgb(entry.colour));
    const QColor gray(0x80, 0x80, 0x80);
    // The loop sets a role for all colour groups at once, so the grey of disabled text must come
    // after it or be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, gray);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, gray);
    palette.setColor(QPalette::Disabled, QPalette::Text, gray);
    application.setPalette(palette);
    QFont::insertSubstitutions("MS Sans Serif", kSansSubstitutes);
    application.setFont(DialogFont("MS Sans Serif", 8));
}

// Adding 36, half of 72, rounds the pixel size to the nearest integer: 8 points give (768 + 36) /
// 72 = 11.
QFont DialogFont(const char* face, int pointSize) {
    QFont font(QString::fromLatin1(face));
    font.setStyleHint(QFont::SansSerif);
    // 8 points at the 96 dots per inch the dialog units were fixed for.
    font.setPixelSize((pointSize * 96 + 36) / 72);
    return font;
}
