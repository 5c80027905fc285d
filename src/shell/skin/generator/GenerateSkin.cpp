// Draws every background and button picture of the skin, and the application icon, into a
// folder: GenerateSkin OUTPUT_FOLDER. Same program, same fonts: same bytes.
// Each picture is drawn twice, at 1x and at 2x ("name@2x.png", as Qt looks for it), from the
// same strokes: a dense screen gets the artwork redrawn, not the small picture blown up.
#include "SkinArt.h"
#include "SkinPalette.h"

#include "shell/skin/MainWindowLayout.h"
#include "shell/skin/WindowSkin.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {

struct DialogLook {
    int band = 34;          // height of the title band
    int footerTop = 0;      // where the darker button footer starts
    std::vector<QRectF> cards;
    std::vector<QRectF> recesses;
    std::function<void(QPainter&)> decorate; // badge and extras
};

// The scales every picture is drawn at.
constexpr int Scales[] = {1, 2};

// A canvas of size (in window pixels) at scale: a painter on it draws in window pixels.
QImage NewCanvas(QSize size, int scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    return image;
}

// The part of a canvas that lies under rect (in window pixels), at the canvas's scale.
QImage CutOut(const QImage& canvas, const QRect& rect)
{
    const int scale = static_cast<int>(canvas.devicePixelRatio());
    QImage piece = canvas.copy(QRect(rect.topLeft() * scale, rect.size() * scale));
    piece.setDevicePixelRatio(scale);
    return piece;
}

// "TForm1/WndImage" at scale 2 is "TForm1/WndImage@2x.png".
QString PictureName(const QString& name, int scale)
{
    return scale == 1 ? name + ".png" : QStringLiteral("%1@%2x.png").arg(name).arg(scale);
}

bool Save(const QImage& image, const QString& folder, const QString& baseName, bool opaque = true)
{
    const QString name = PictureName(baseName, static_cast<int>(image.devicePixelRatio()));
    const QString path = folder + "/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "png");
    writer.setCompression(9);
    const QImage out = image.convertToFormat(opaque ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    if (!writer.write(out)) {
        std::fprintf(stderr, "GenerateSkin: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

void PaintTitleText(QPainter& p, const QRectF& box, const QString& text)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(box.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(Palette::TitleText);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

QImage MainBackground(int scale)
{
    using namespace MainLayout;
    QImage image = NewCanvas(QSize(Width, Height), scale);
    QPainter p;
    BeginPainter(p, image);
    PaintWindowBase(p, QSize(Width, Height));
    PaintTitleBand(p, Width, TopBevel.top());
    PaintLogo(p, QRectF(7, 4, 24, 24));
    PaintTitleText(p, QRectF(Title), QStringLiteral("Quillory"));

    // The five title buttons sit in a shallow tray.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(QRectF(534.5, 2.5, 160, 27), 6, 6);

    PaintFooter(p, Width, FooterLine, Height);

    PaintCard(p, FindsCard);
    PaintDriveIcon(p, QRectF(DriveLabel.right() - 20, DriveLabel.top(), 20, 14), Palette::Icon);
    PaintRecess(p, QRectF(DriveBox).adjusted(-1, -1, 1, 1));
    for (int row = 0; row < 4; ++row) // above each kind's row and above the summary
        PaintSeparator(p, QRectF(FindsCard).adjusted(6, 0, -6, 0), row < 3 ? KindRowTop(row) : SummaryRowTop);
    for (int row = 0; row < 3; ++row) {
        PaintRecess(p, QRectF(KindImage(row)).adjusted(-2, -2, 2, 2), 2.0);
        // A hairline between the caption and the count.
        p.setPen(QPen(QColor(Palette::CardHighlight.red(), Palette::CardHighlight.green(), Palette::CardHighlight.blue(), 80), 1.0));
        p.drawLine(QPointF(KindCaption(row).left(), KindCaption(row).bottom() + 7.5),
                   QPointF(KindLink(row).right(), KindCaption(row).bottom() + 7.5));
    }
    // The list's header holds the kind tabs, which are pictures of their own (WriteKindTabs).
    PaintCard(p, ListCard);
    PaintSeparator(p, QRectF(ListCard).adjusted(6, 0, -6, 0), PreviewList.top() - 6);
    PaintRecess(p, QRectF(PreviewList).adjusted(-2, -2, 2, 2), 3.0);
    PaintCard(p, CompanionCard);
    // A small star beside the companion product.
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::Sun);
    QPolygonF star;
    const QPointF c(CompanionCard.right() - 16, CompanionCard.top() + 16);
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 7.0 : 3.0;
        const double a = (90.0 + 36.0 * i) * 3.14159265358979 / 180.0;
        star << QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
    }
    p.drawPolygon(star);

    PaintFrame(p, QSize(Width, Height), false);
    p.end();
    return image;
}

QImage DialogBackground(const WindowSkin& layout, const DialogLook& look, int scale)
{
    const QSize size = layout.BackgroundSize;
    QImage image = NewCanvas(size, scale);
    QPainter p;
    BeginPainter(p, image);
    PaintWindowBase(p, size);
    PaintTitleBand(p, size.width(), look.band);
    if (look.footerTop > 0)
        PaintFooter(p, size.width(), look.footerTop, size.height());
    for (const QRectF& card : look.cards)
        PaintCard(p, card);
    for (const QRectF& recess : look.recesses)
        PaintRecess(p, recess);
    if (look.decorate)
        look.decorate(p);
    PaintFrame(p, size, true);
    p.end();
    return image;
}

DialogLook LookOf(const std::string& name)
{
    DialogLook look;
    const QRectF badge(290, 8, 18, 18);
    if (name == "TForm2") {
        // The card holds the folder, and beneath it the Thorough search box with its explanation.
        look.footerTop = 188;
        look.cards = {QRectF(10, 40, 300, 142)};
        look.recesses = {QRectF(15, 87, 253, 24)};
        look.decorate = [badge](QPainter& p) { PaintGear(p, badge, Palette::Icon); };
    } else if (name == "TForm3a") {
        look.band = 28;
        look.footerTop = 178;
        look.decorate = [](QPainter& p) {
            PaintLogo(p, QRectF(166, 70, 68, 64));
            p.setPen(QPen(QColor(0x9E, 0xCD, 0xFF, 70), 1.0));
            p.drawLine(QPointF(217.5, 141), QPointF(217.5, 173));
        };
    } else if (name == "TForm4a") {
        look.footerTop = 128;
        look.cards = {QRectF(12, 40, 296, 74)};
        look.decorate = [badge](QPainter& p) { PaintInfoIcon(p, badge, Palette::Accent); };
    } else if (name == "TForm4b") {
        look.footerTop = 128;
        look.cards = {QRectF(12, 40, 296, 74)};
        look.decorate = [badge](QPainter& p) { PaintHelpIcon(p, badge, Palette::Accent); };
    } else if (name == "TForm4c") {
        look.footerTop = 188;
        look.cards = {QRectF(12, 40, 296, 112)};
        look.decorate = [](QPainter& p) { PaintWarningBadge(p, QRectF(288, 7, 22, 20)); };
    }
    return look;
}

// Paints one picture of a pair over the background beneath it.
QImage PairPicture(const QImage& background, const WindowSkin& layout, const PairLayout& pair, bool lit)
{
    QImage image = CutOut(background, pair.Geometry);
    QPainter p;
    BeginPainter(p, image);
    const QRectF box(0, 0, pair.Geometry.width(), pair.Geometry.height());
    const QColor icon = lit ? Palette::IconLit : Palette::Icon;
    if (layout.Name == "TForm1" && pair.Name.starts_with("TopButton")) {
        const bool close = pair.Name == "TopButton5";
        if (lit)
            PaintPlate(p, box.adjusted(1, 0, -1, 0), close ? Palette::PlateClose : Palette::PlateLit);
        const QRectF glyph(box.center().x() - 7, box.center().y() - 7, 14, 14);
        if (pair.Name == "TopButton1")
            PaintGear(p, glyph.adjusted(-0.5, -0.5, 0.5, 0.5), icon);
        else if (pair.Name == "TopButton2")
            PaintHelpIcon(p, glyph, icon);
        else if (pair.Name == "TopButton3")
            PaintInfoIcon(p, glyph, icon);
        else if (pair.Name == "TopButton4")
            PaintMinimizeIcon(p, glyph.adjusted(1, 0, -1, 0), icon);
        else
            PaintCloseIcon(p, glyph.adjusted(1, 1, -1, -1), icon);
    } else if (layout.Name == "TForm2" && pair.Name == "Button1") {
        PaintButton(p, box, Palette::PlateRadius, lit);
        PaintFolderIcon(p, QRectF(box.center().x() - 8, box.center().y() - 7, 16, 13), lit);
    } else {
        const bool large = pair.Geometry.height() >= 60;
        PaintButton(p, box, large ? Palette::LargeButtonRadius : Palette::ButtonRadius, lit);
    }
    p.end();
    return image;
}

// The kind tabs of the main window, unlit and lit (the kind on show), each over the background
// where it lies: TForm1/JPGTabOff.png, TForm1/JPGTabOn.png, and so for GIF and PNG.
bool WriteKindTabs(const QImage& background, const QString& folder)
{
    const std::pair<const char*, QColor> kinds[] = {
        {"JPG", QColor(0x4E, 0xA1, 0xFF)}, {"GIF", QColor(0x3C, 0xC8, 0x82)}, {"PNG", QColor(0xF0, 0xA5, 0x3A)}};
    bool ok = true;
    for (int kind = 0; kind < 3; ++kind) {
        const QRect at = MainLayout::KindTab(kind);
        const QString name = QString::fromLatin1(kinds[kind].first);
        for (const bool lit : {false, true}) {
            QImage tab = CutOut(background, at);
            QPainter p;
            BeginPainter(p, tab);
            PaintKindTab(p, QRectF(0, 0, at.width(), at.height()), name, kinds[kind].second, lit);
            p.end();
            ok = Save(tab, folder, QStringLiteral("TForm1/%1Tab%2").arg(name, lit ? "On" : "Off")) && ok;
        }
    }
    return ok;
}

bool WriteWindow(const WindowSkin& layout, const QString& folder, int scale)
{
    const QImage background = layout.Name == "TForm1" ? MainBackground(scale)
                                                      : DialogBackground(layout, LookOf(layout.Name), scale);
    const QString window = QString::fromStdString(layout.Name);
    bool ok = Save(background, folder, window + "/WndImage");
    for (const PairLayout& pair : layout.Pairs) {
        const QString name = QString::fromStdString(pair.Name);
        ok = Save(PairPicture(background, layout, pair, false), folder, window + "/" + name + "A") && ok;
        ok = Save(PairPicture(background, layout, pair, true), folder, window + "/" + name + "B") && ok;
    }
    if (layout.Name == "TForm1")
        ok = WriteKindTabs(background, folder) && ok;
    if (layout.Name == "TForm4c") {
        // The check box of the note, drawn over the skin where it lies.
        const QRect at(80, 166, 17, 17);
        for (const auto& [checked, lit, file] : {std::tuple{false, false, "Check1Off"}, std::tuple{true, false, "Check1On"},
                                                 std::tuple{false, true, "Check1OffLit"}, std::tuple{true, true, "Check1OnLit"}}) {
            QImage box = CutOut(background, at);
            QPainter p;
            BeginPainter(p, box);
            PaintCheckBox(p, QRectF(0, 0, at.width(), at.height()), checked, lit);
            p.end();
            ok = Save(box, folder, window + "/" + file) && ok;
        }
    }
    return ok;
}

bool WriteIcons(const QString& folder, int scale)
{
    bool ok = true;
    {
        // The drop-down arrow of the drive list, on the colour of its field.
        QImage arrow = NewCanvas(QSize(10, 7), scale);
        arrow.fill(Palette::Recess);
        QPainter p;
        BeginPainter(p, arrow);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::Icon);
        p.drawPolygon(QPolygonF({QPointF(0.5, 1), QPointF(9.5, 1), QPointF(5, 6.2)}));
        p.end();
        ok = Save(arrow, folder, QStringLiteral("common/DropDownArrow")) && ok;
    }
    for (int size : {48, 128}) {
        QImage icon(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
        icon.setDevicePixelRatio(scale);
        icon.fill(Qt::transparent);
        QPainter p;
        BeginPainter(p, icon);
        PaintLogo(p, QRectF(0, 0, size, size));
        p.end();
        ok = Save(icon, folder, QStringLiteral("icons/quillory-%1").arg(size), false) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: GenerateSkin OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int scale : Scales) {
        for (const WindowSkin& layout : AllWindows())
            ok = WriteWindow(layout, folder, scale) && ok;
        ok = WriteIcons(folder, scale) && ok;
    }
    return ok ? 0 : 1;
}
