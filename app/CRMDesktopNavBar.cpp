// The main window's navigation bar: its six pages of large-icon buttons, the
// theme pop-up menu and the drawing of the XP-style themes.
#include "app/CRMDesktop.h"

#include "platform/Guarded.h"
#include "widgets/OutlookBar.h"
#include "widgets/OutlookBarStyle.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace {

// The identity string is the key that ties three places together: buildNavigationBar gives it to
// the bar, barImage picks the drawing by it, and BarButton finds the button again through it. A
// changed string must therefore change in the table, in barImage and in the callers of BarButton
// alike.
struct BarButtonDef {
    const char *identity;   // "Pages<page>Buttons<button>", as placed at creation
    const char *caption;
};

struct BarPageDef {
    const char *caption;
    std::vector<BarButtonDef> buttons;
};

// Pages and buttons are added in table order, but the numbers inside the identities are written by
// hand, not computed. The third button of the fourth page is "Pages3Buttons2"; putting a page in
// the middle means renumbering the later ones here and in barImage.
const BarPageDef barPages[] = {
    {"Marketing",
     {{"Pages0Buttons0", "Campaigns \r\n&& Projects"},
      {"Pages0Buttons1", "Sales Forecasting"},
      {"Pages0Buttons2", "Sales Funnel"}}},
    {"Entities",
     {{"Pages1Buttons0", "Company"},
      {"Pages1Buttons1", "Personnel"},
      {"Pages1Buttons2", "Customers"},
      {"Pages1Buttons3", "Contacts"}}},
    {"Activities && Events",
     {{"Pages2Buttons0", "Event History"},
      {"Pages2Buttons1", "Event Entry"},
      {"Pages2Buttons2", "Notes Entry"},
      {"Pages2Buttons3", "Sales Invoice"},
      {"Pages2Buttons4", "Customer Payment"}}},
    {"Diary && Tasks",
     {{"Pages3Buttons0", "Diary"}, {"Pages3Buttons1", "To-do List"}, {"Pages3Buttons2", "Contacts"}}},
    {"Communications",
     {{"Pages4Buttons0", "Phone"},
      {"Pages4Buttons1", "E-mail"},
      {"Pages4Buttons2", "Message Notes"},
      {"Pages4Buttons3", "Chat"}}},
    {"Tools && Settings",
     {{"Pages5Buttons0", "Network Settings"},
      {"Pages5Buttons1", "Accounts Link"},
      {"Pages5Buttons2", "Import Data"},
      {"Pages5Buttons3", "Backup Data Files"},
      {"Pages5Buttons4", "Restore Data Files"},
      {"Pages5Buttons5", "Invoice Settings"}}},
};

// The bar's pictures: simple drawings, one theme per page colour.
class BarPicture
{
public:
    // The painter works on the object's own pixmap from construction until take(), so a BarPicture
    // is used for one picture.
    explicit BarPicture(const QColor &tint) : m_pixmap(32, 32), m_tint(tint)
    {
        // A new QPixmap has undefined contents, so it is cleared before the painter begins on it.
        m_pixmap.fill(Qt::transparent);
        m_p.begin(&m_pixmap);
        m_p.setRenderHint(QPainter::Antialiasing);
        // This dark pen is the outline for every shape until a caller sets another; there is no
        // automatic return to it.
        m_p.setPen(QPen(QColor(0x20, 0x20, 0x30), 1.2));
    }
    // Must be the last call: the painter has to end before the pixmap is handed out, and nothing
    // can be drawn through p() afterwards.
    QPixmap take()
    {
        m_p.end();
        return m_pixmap;
    }
    QPainter &p() { return m_p; }
    QColor tint() const { return m_tint; }
    // For the blue used in barImage the brightness 200 would become 320; Qt caps it at 255 and
    // takes the excess off the saturation, which gives a paler blue.
    QColor light() const { return m_tint.lighter(160); }

    // The corner is cut 6 units in and 6 down, so the rectangle must be larger than that. The
    // current pen draws the outline, and the white brush stays set for the caller.
    void page(const QRectF &r)   // a sheet with a folded corner
    {
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.right() - 6, r.top());
        path.lineTo(r.right(), r.top() + 6);
        path.lineTo(r.bottomRight());
        path.lineTo(r.bottomLeft());
        path.closeSubpath();
        m_p.setBrush(Qt::white);
        m_p.drawPath(path);
    }
    // Splits the height into count equal bands and draws a line through the middle of each. A
    // height of 14 from y = 8 with 4 lines gives a step of 3.5 and lines at 9.75, 13.25, 16.75 and
    // 20.25. A count of zero draws nothing.
    void lines(const QRectF &r, int count)
    {
        const qreal step = r.height() / count;
        for (int i = 0; i < count; ++i)
            m_p.drawLine(QPointF(r.left(), r.top() + step * (i + 0.5)), QPointF(r.right(), r.top() + step * (i + 0.5)));
    }
    // Here x is the middle of the figure, y the top of the head and s the scale. The figure ends
    // at y + 1.2 * s, so person(16, 4, 18, ...) reaches down to 25.6 and stays within the 32
    // pixels.
    void person(qreal x, qreal y, qreal s, const QColor &c)
    {
        m_p.setBrush(c);
        m_p.drawEllipse(QRectF(x - s * 0.3, y, s * 0.6, s * 0.6));
        // Angles are in sixteenths of a degree; half a turn keeps only the upper half of the
        // ellipse, as shoulders.
        m_p.drawChord(QRectF(x - s * 0.6, y + s * 0.65, s * 1.2, s * 1.1), 0, 180 * 16);
    }
    // The inner parts are inset by 5 and 7 units on each side, so the rectangle must be wider than
    // 14. The 20 units used below leave a shutter 10 wide and a label 6 wide.
    void disk(const QRectF &r)
    {
        m_p.setBrush(m_tint);
        m_p.drawRoundedRect(r, 2, 2);
        m_p.setBrush(Qt::white);
        m_p.drawRect(QRectF(r.left() + 5, r.top() + 2, r.width() - 10, r.height() * 0.35));
        m_p.setBrush(QColor(0x50, 0x50, 0x50));
        m_p.drawRect(QRectF(r.left() + 7, r.bottom() - r.height() * 0.35, r.width() - 14, r.height() * 0.3));
    }
    void arrow(QPointF from, QPointF to, const QColor &c)
    {
        // Saved and restored so that the thick coloured pen does not leak into what the caller
        // draws next.
        m_p.save();
        m_p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        m_p.drawLine(from, to);
        // Runs from the tip back towards the tail, so both barbs start at the tip and lie 35
        // degrees to either side of the shaft.
        const QLineF l(to, from);
        QLineF a = l;
        a.setLength(6);
        a.setAngle(l.angle() + 35);
        QLineF b = l;
        b.setLength(6);
        b.setAngle(l.angle() - 35);
        m_p.drawLine(a);
        m_p.drawLine(b);
        m_p.restore();
    }

private:
    QPixmap m_pixmap;
    QColor m_tint;
    // Declared after the pixmap so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter m_p;
};

// Draws the picture for one identity on a 32 by 32 transparent square. Shapes drawn later cover
// earlier ones, so the order inside a branch matters. An identity without a branch gives a fully
// transparent picture, not an error.
QPixmap barImage(const QString &id)
{
    BarPicture pic(QColor(0x3A, 0x6E, 0xC8));
    QPainter &p = pic.p();
    const QColor green(0x3C, 0xA0, 0x4A), red(0xD0, 0x40, 0x30), gold(0xE8, 0xB0, 0x30);
    if (id == QLatin1String("Pages0Buttons0")) {   // campaigns: a flag
        p.drawLine(QPointF(8, 4), QPointF(8, 29));
        p.setBrush(red);
        QPainterPath flag;
        flag.moveTo(8, 5);
        flag.cubicTo(15, 1, 20, 11, 27, 6);
        flag.lineTo(27, 17);
        flag.cubicTo(20, 22, 15, 12, 8, 16);
        flag.closeSubpath();
        p.drawPath(flag);
    } else if (id == QLatin1String("Pages0Buttons1")) {   // forecasting: a rising chart
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(QPen(pic.tint(), 2.5));
        p.drawPolyline(QPolygonF({{6, 24}, {12, 18}, {17, 21}, {26, 8}}));
    } else if (id == QLatin1String("Pages0Buttons2")) {   // funnel
        p.setBrush(gold);
        p.drawPolygon(QPolygonF({{4, 5}, {28, 5}, {19, 17}, {19, 28}, {13, 25}, {13, 17}}));
    } else if (id == QLatin1String("Pages1Buttons0")) {   // company: a building
        p.setBrush(QColor(0xB0, 0xB8, 0xC8));
        p.drawRect(QRectF(7, 4, 18, 25));
        p.setBrush(pic.tint());
        // Windows start at x = 9.5, 14.5 and 19.5 and at y = 7 to 22; the last ends at (22.5, 25),
        // inside the wall.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(9.5 + c * 5, 7 + r * 5, 3, 3));
    } else if (id == QLatin1String("Pages1Buttons1")) {   // personnel
        pic.person(11, 5, 14, gold);
        // Drawn second so that this figure stands in front where the shoulders overlap.
        pic.person(21, 8, 14, pic.tint());
    } else if (id == QLatin1String("Pages1Buttons2")) {   // customers
        pic.person(16, 4, 18, green);
    } else if (id == QLatin1String("Pages1Buttons3") || id == QLatin1String("Pages3Buttons2")) {   // contacts: a card
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 2, 2);
        pic.person(10, 10, 9, pic.tint());
        pic.lines(QRectF(16, 11, 10, 10), 3);
    } else if (id == QLatin1String("Pages2Buttons0")) {   // history: a clock
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(pic.tint(), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
    } else if (id == QLatin1String("Pages2Buttons1")) {   // event entry: a sheet and a pen
        pic.page(QRectF(5, 3, 18, 25));
        pic.lines(QRectF(8, 8, 12, 14), 4);
        pic.arrow(QPointF(28, 8), QPointF(16, 24), red);
    } else if (id == QLatin1String("Pages2Buttons2")) {   // notes: a yellow note
        p.setBrush(QColor(0xFF, 0xF0, 0x80));
        p.drawRect(QRectF(5, 5, 22, 22));
        pic.lines(QRectF(8, 9, 16, 15), 4);
    } else if (id == QLatin1String("Pages2Buttons3")) {   // invoice: a sheet with a total
        pic.page(QRectF(6, 3, 20, 26));
        pic.lines(QRectF(9, 8, 14, 12), 4);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(15, 24), QPointF(23, 24));
    } else if (id == QLatin1String("Pages2Buttons4")) {   // payment: coins
        p.setBrush(gold);
        // Each coin is 9 high but only 6 above the one before, so they overlap by 3 and look
        // stacked.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(6 + i * 3, 18 - i * 6, 18, 9));
    } else if (id == QLatin1String("Pages3Buttons0")) {   // diary: a calendar
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 6, 24, 22));
        p.setBrush(red);
        p.drawRect(QRectF(4, 6, 24, 6));
        p.setBrush(pic.light());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(6 + c * 5.5, 14 + r * 4.5, 3.5, 3));
    } else if (id == QLatin1String("Pages3Buttons1")) {   // to-do: a check list
        pic.page(QRectF(6, 3, 20, 26));
        p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Rows are 6 units apart; the second tick runs (9, 16), (11, 18), (14, 14), and its text
        // line below lies at y = 16.
        for (int i = 0; i < 3; ++i)
            p.drawPolyline(QPolygonF({{9, 10.0 + i * 6}, {11, 12.0 + i * 6}, {14, 8.0 + i * 6}}));
        // Puts the outline pen back, or the text lines would come out thick and green like the
        // ticks.
        p.setPen(QPen(QColor(0x20, 0x20, 0x30), 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(16, 10.0 + i * 6), QPointF(23, 10.0 + i * 6));
    } else if (id == QLatin1String("Pages4Buttons0")) {   // phone: a handset
        p.setBrush(QColor(0x40, 0x40, 0x48));
        QPainterPath h;
        h.moveTo(6, 10);
        h.cubicTo(6, 4, 26, 4, 26, 10);
        h.lineTo(21, 13);
        h.lineTo(19, 10);
        h.cubicTo(17, 9, 15, 9, 13, 10);
        h.lineTo(11, 13);
        h.closeSubpath();
        p.drawPath(h);
        p.setBrush(pic.tint());
        p.drawRoundedRect(QRectF(8, 15, 16, 12), 3, 3);
    } else if (id == QLatin1String("Pages4Buttons1")) {   // e-mail: an envelope
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 8, 26, 17));
        p.drawPolyline(QPolygonF({{3, 8}, {16, 18}, {29, 8}}));
    } else if (id == QLatin1String("Pages4Buttons2")) {   // message notes: a note with a pin
        p.setBrush(QColor(0xFF, 0xF0, 0x80));
        p.drawRect(QRectF(6, 7, 21, 20));
        pic.lines(QRectF(9, 12, 15, 12), 3);
        p.setBrush(red);
        p.drawEllipse(QRectF(14, 3, 6, 6));
    } else if (id == QLatin1String("Pages4Buttons3")) {   // chat: two bubbles
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 4, 19, 13), 5, 5);
        p.setBrush(pic.light());
        p.drawRoundedRect(QRectF(10, 14, 19, 13), 5, 5);
    } else if (id == QLatin1String("Pages5Buttons0")) {   // network: linked machines
        p.setBrush(pic.light());
        p.drawRect(QRectF(3, 5, 11, 8));
        p.drawRect(QRectF(18, 5, 11, 8));
        p.drawRect(QRectF(10, 20, 12, 8));
        p.drawLine(QPointF(8, 13), QPointF(16, 20));
        p.drawLine(QPointF(24, 13), QPointF(16, 20));
    } else if (id == QLatin1String("Pages5Buttons1")) {   // accounts link: a chain
        // The links overlap between x = 14 and 18; unfilled, both outlines stay visible there.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x60, 0x60, 0x70), 3));
        p.drawRoundedRect(QRectF(3, 11, 15, 9), 4.5, 4.5);
        p.drawRoundedRect(QRectF(14, 11, 15, 9), 4.5, 4.5);
    } else if (id == QLatin1String("Pages5Buttons2")) {   // import: into a box
        p.setBrush(QColor(0xC8, 0xA0, 0x70));
        p.drawRect(QRectF(5, 17, 22, 12));
        pic.arrow(QPointF(16, 2), QPointF(16, 20), green);
    } else if (id == QLatin1String("Pages5Buttons3")) {   // backup: a disk and an arrow in
        pic.disk(QRectF(4, 10, 20, 19));
        pic.arrow(QPointF(28, 2), QPointF(20, 12), green);
    } else if (id == QLatin1String("Pages5Buttons4")) {   // restore: a disk and an arrow out
        pic.disk(QRectF(4, 10, 20, 19));
        // Same two points as for backup, swapped, so the arrow head is at the outer end.
        pic.arrow(QPointF(20, 12), QPointF(28, 2), red);
    } else if (id == QLatin1String("Pages5Buttons5")) {   // invoice settings: a sheet and a cog
        pic.page(QRectF(4, 3, 18, 24));
        pic.lines(QRectF(7, 8, 12, 10), 3);
        p.setBrush(QColor(0x90, 0x90, 0xA0));
        QPainterPath cog;
        // Eight teeth, 45 degrees apart around (22, 22). The translation comes before the rotation
        // so that each tooth turns about the cog's centre, not the picture's corner.
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            t.translate(22, 22);
            t.rotate(i * 45);
            // mapRect gives the upright bounding box of the turned tooth, so the diagonal teeth
            // are squares of about 4.95 units.
            cog.addRect(t.mapRect(QRectF(-1.5, -9, 3, 4)));
        }
        cog.addEllipse(QPointF(22, 22), 6.5, 6.5);
        // Teeth reach inwards to 5 units and the disc outwards to 6.5. Merging them removes the
        // inner edges and the holes that the path's odd-even fill would leave in the overlap.
        p.drawPath(cog.simplified());
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(22, 22), 2.5, 2.5);
    }
    return pic.take();
}

}

// Fills the bar from barPages and creates the style manager and theme menu. StandardTheme1Click
// and DoCustomDraw both use the style manager, so this must run before either. It is meant for one
// call, since a second would add all the pages again.
void TForm1::buildNavigationBar()
{
    JvOutlookBar1->setObjectName(QStringLiteral("JvOutlookBar1"));
    JvOutlookBar1->setFixedWidth(105);
    for (const BarPageDef &pageDef : barPages) {
        TJvOutlookBarPage *page = JvOutlookBar1->AddPage(QString::fromLatin1(pageDef.caption));
        for (const BarButtonDef &b : pageDef.buttons) {
            const QString identity = QString::fromLatin1(b.identity);
            page->AddButton(QString::fromLatin1(b.caption), identity, barImage(identity));
        }
    }
    JvOutlookBar1->hide();   // until log-on

    JvNavPaneStyleManager1 = std::make_unique<TJvNavPaneStyleManager>();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Creates one menu entry. The action passes itself as the sender, which is how the single
    // handler tells the themes apart, and the returned pointer is kept for that comparison.
    auto theme = [this](const char *name, const char *caption) {
        QAction *a = PopupMenu1->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, guard([this, a] { StandardTheme1Click(a); }));
        return a;
    };
    StandardTheme1 = theme("StandardTheme1", "Standard");
    BlueTheme1 = theme("BlueTheme1", "Blue Theme");
    SilverTheme1 = theme("SilverTheme1", "Silver Theme");
    OliveTheme1 = theme("OliveTheme1", "Olive Theme");
    JvOutlookBar1->SetPopupMenu(PopupMenu1);
}

// Looks a button up by the identity it was given in barPages, such as "Pages2Buttons1", not by its
// caption.
TJvOutlookBarButton *TForm1::BarButton(const char *identity) const
{
    return JvOutlookBar1->FindButton(QString::fromLatin1(identity));
}

// Handles all four theme entries by comparing the sender with the stored actions. The standard
// entry is not tested for: it is the result for any sender that matches none of the other three.
void TForm1::StandardTheme1Click(QObject *sender)
{
    NavPaneTheme theme = NavPaneTheme::Standard;
    if (sender == BlueTheme1)
        theme = NavPaneTheme::XPBlue;
    else if (sender == SilverTheme1)
        theme = NavPaneTheme::XPSilver;
    else if (sender == OliveTheme1)
        theme = NavPaneTheme::XPOlive;
    // Set before the repaint is requested below, because DoCustomDraw reads the theme from here
    // when it draws.
    JvNavPaneStyleManager1->Theme = theme;
    // The XP themes draw light pages, on which dark captions read best.
    JvOutlookBar1->SetButtonFontColor(theme == NavPaneTheme::Standard ? QColor(Qt::white) : QColor(0x10, 0x20, 0x40));
    JvOutlookBar1->update();
}

// Leaves the item untouched for the standard theme; for the others it paints the stage in the
// style manager's current colours, so a theme change needs only a repaint.
void TForm1::DoCustomDraw(OutlookBarDrawItem &item)
{
    // The standard theme is drawn by the bar itself.
    if (JvNavPaneStyleManager1->Theme == NavPaneTheme::Standard)
        return;
    paintThemedStage(item, JvNavPaneStyleManager1->Colors());
}
