// Draws every picture the program loads from "./image/..." (and the two
// placeholder pictures of the live window) into the given output folder.
// Each picture is drawn for its purpose: a cross for close, a triangle for
// play, a head for the default avatar, and so on.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Colours shared by many pictures. Being namespace-scope constants, they can be used inside
// lambdas that capture nothing ([]), unlike the local colours further down.
const QColor kBrand(0xDF, 0x5F, 0x3F);
const QColor kBlue(0x3A, 0x5E, 0xAA);
const QColor kGrey(0x8C, 0x8C, 0x8C);
const QColor kDark(0x44, 0x46, 0x47);
const QColor kGreen(0x3B, 0xB3, 0x6A);
const QColor kRed(0xE0, 0x4B, 0x4B);

using Draw = std::function<void(QPainter&, const QRectF&)>;

// One output file: the path is relative to the output folder, size is the image's pixel size, and
// draw is called once by main with a rect covering the whole image.
struct Picture
{
    QString path;
    QSize size;
    Draw draw;
};

// Round caps and joins, so the ends and corners of strokes drawn with this pen come out rounded
// rather than square-cut.
QPen pen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The size is set in pixels, not points, so text keeps the same size in the image whatever the
// screen's DPI. Bold is the default; callers pass false for plain labels.
QFont font(int pixelSize, bool bold = true)
{
    QFont f(QStringLiteral("Microsoft YaHei"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Glyphs drawn into a square of side s centred in r.
void cross(QPainter& p, const QRectF& r, const QColor& c, qreal m = 0.3)
{
    // The stroke is 9% of the width and m is the inset as a fraction of each side: on 24 px with m
    // = 0.3 the two lines run from (7.2, 7.2) to (16.8, 16.8) and from (16.8, 7.2) to (7.2, 16.8).
    p.setPen(pen(c, r.width() * 0.09));
    p.drawLine(QPointF(r.left() + r.width() * m, r.top() + r.height() * m),
               QPointF(r.right() - r.width() * m, r.bottom() - r.height() * m));
    p.drawLine(QPointF(r.right() - r.width() * m, r.top() + r.height() * m),
               QPointF(r.left() + r.width() * m, r.bottom() - r.height() * m));
}

void minus(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(pen(c, r.width() * 0.09));
    p.drawLine(QPointF(r.left() + r.width() * 0.28, r.center().y()), QPointF(r.right() - r.width() * 0.28, r.center().y()));
}

// NoBrush leaves only the outline. A 28% inset on each side gives, on 24 px, a 10.56 px square
// from 6.72 to 17.28.
void maxBox(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(pen(c, r.width() * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(r.width() * 0.28, r.height() * 0.28, -r.width() * 0.28, -r.height() * 0.28));
}

void restoreBoxes(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(pen(c, r.width() * 0.07));
    p.setBrush(Qt::NoBrush);
    const qreal w = r.width();
    p.drawRect(QRectF(r.left() + w * 0.36, r.top() + w * 0.24, w * 0.4, w * 0.4));
    p.drawRect(QRectF(r.left() + w * 0.24, r.top() + w * 0.36, w * 0.4, w * 0.4));
}

// The ring is r inset 22%. Qt arc angles are in sixteenths of a degree, counter-clockwise from
// three o'clock, hence the ×16; the arc sweeps 280 of the 360 degrees from startAngle. The tip
// subtracts the sine term because screen y grows downward: on 24 px with 60 degrees the radius is
// 6.72 and the tip lands at about (15.36, 6.18).
void refreshArrow(QPainter& p, const QRectF& r, const QColor& c, qreal startAngle = 60)
{
    const QRectF ring = r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22);
    p.setPen(pen(c, r.width() * 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawArc(ring, int(startAngle * 16), 280 * 16);
    const qreal a = qDegreesToRadians(startAngle);
    const QPointF tip(ring.center().x() + ring.width() / 2 * qCos(a), ring.center().y() - ring.height() / 2 * qSin(a));
    p.setBrush(c);
    // The pen is dropped so the arrow head is filled only. The head is built pointing down from
    // the tip, then turned by 180 − startAngle degrees (120 for the default). The rotation sits
    // between two translates so it pivots on the tip, not the image origin.
    p.setPen(Qt::NoPen);
    const qreal s = r.width() * 0.16;
    QPolygonF head;
    head << tip + QPointF(-s, -s * 0.2) << tip + QPointF(s, -s * 0.2) << tip + QPointF(0, s * 1.1);
    QTransform t;
    t.translate(tip.x(), tip.y());
    t.rotate(-startAngle + 180);
    t.translate(-tip.x(), -tip.y());
    p.drawPolygon(t.map(head));
}

// Eight teeth, one every 45 degrees (π/4), each rotated about the centre. On 24 px R is 8.64, so
// each tooth spans y −10.08 to −6.24 while the body circle has radius 7.08. The teeth therefore
// overlap the body, and simplified() merges everything into one outline. The hole is painted
// white, not cut out.
void gear(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPointF o = r.center();
    const qreal R = r.width() * 0.36;
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        QRectF tooth(-r.width() * 0.07, -R - r.width() * 0.06, r.width() * 0.14, r.width() * 0.16);
        QTransform t;
        t.translate(o.x(), o.y());
        t.rotateRadians(a);
        path.addPolygon(t.map(QPolygonF(tooth)));
    }
    path.addEllipse(o, R * 0.82, R * 0.82);
    p.drawPath(path.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(o, R * 0.35, R * 0.35);
}

// Left edge at 30% of the width, apex at 80%, vertically 20% in from top and bottom. On 16 px the
// points are (4.8, 3.2), (12.8, 8) and (4.8, 12.8).
void playTriangle(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF tri;
    tri << QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.2)
        << QPointF(r.right() - r.width() * 0.2, r.center().y())
        << QPointF(r.left() + r.width() * 0.3, r.bottom() - r.height() * 0.2);
    p.drawPolygon(tri);
}

// Two bars, each 17% wide and 60% tall; the right bar ends 25% in from the right, mirroring the
// left. On 24 × 28 they are 4.08 × 16.8 px at x 6 and 13.92.
void pauseBars(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.2, r.width() * 0.17, r.height() * 0.6));
    p.drawRect(QRectF(r.right() - r.width() * 0.42, r.top() + r.height() * 0.2, r.width() * 0.17, r.height() * 0.6));
}

// Background disc, then a head dot of radius 0.18w centred 0.38w down. The body is a 0.6w circle
// starting 0.6w down, so it reaches 1.2w, past the bottom. It is intersected with the outer disc
// to cut it at the rim: on 84 px the body spans y 50.4 to 100.8 and is clipped at 84. Vertical
// positions use the width, so r is taken as square.
void head(QPainter& p, const QRectF& r, const QColor& bg, const QColor& fg)
{
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawEllipse(r);
    p.setBrush(fg);
    const qreal w = r.width();
    p.drawEllipse(QPointF(r.center().x(), r.top() + w * 0.38), w * 0.18, w * 0.18);
    QPainterPath body;
    body.addEllipse(QRectF(r.left() + w * 0.2, r.top() + w * 0.6, w * 0.6, w * 0.6));
    QPainterPath clip;
    clip.addEllipse(r);
    p.drawPath(body.intersected(clip));
}

// A stroke is centred on its path, so the ellipse is inset by half the pen width to keep the whole
// stroke inside r. For example, width 4 on 84 px draws the ellipse from 2 to 82, and its stroke
// covers 0 to 84.
void ring(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    p.setPen(pen(c, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

// A frame laid over a square head picture: the corners take the colour of
// the panel behind, so any picture shows as a round head inside the ring.
void headFrame(QPainter& p, const QRectF& r, const QColor& panel, const QColor& c, qreal width)
{
    // The corners are r minus the inner ellipse. The ring is then drawn at the same half-width
    // inset, so its stroke covers the seam between the filled corners and the open centre.
    QPainterPath corners;
    corners.addRect(r);
    QPainterPath inner;
    inner.addEllipse(r.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    p.fillPath(corners.subtracted(inner), panel);
    ring(p, r, c, width);
}

// Every mood shares the outlined disc, inset 1 px from r's edge. The mood then picks the eyes and,
// separately, the mouth.
void face(QPainter& p, const QRectF& r, const QColor& fill, int mood)
{
    // mood: 0 smile, 1 cry, 2 laugh, 3 surprise, 4 wink, 5 neutral, 6 love, 7 cool, 8 sleepy, 9 angry
    p.setPen(pen(QColor(0x6B, 0x4A, 0x10), r.width() * 0.05));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    const qreal w = r.width();
    // Eye centres sit 35% and 65% across and 40% down. The dark brush set next fills the oval
    // eyes.
    const QPointF le(r.left() + w * 0.35, r.top() + w * 0.4);
    const QPointF re(r.left() + w * 0.65, r.top() + w * 0.4);
    p.setBrush(QColor(0x3A, 0x2A, 0x10));
    // Mood 4 has one open eye and one line; mood 6 has red round eyes; mood 7 has one bar across
    // both eyes; mood 8 has two lines; all others, including 9, keep two ovals. Mood 6 drops the
    // pen to fill the eyes, so it puts the stroke pen back afterwards.
    if (mood == 4) {
        p.drawEllipse(le, w * 0.05, w * 0.07);
        p.drawLine(re - QPointF(w * 0.07, 0), re + QPointF(w * 0.07, 0));
    } else if (mood == 6) {
        p.setBrush(kRed);
        p.setPen(Qt::NoPen);
        p.drawEllipse(le, w * 0.08, w * 0.08);
        p.drawEllipse(re, w * 0.08, w * 0.08);
        p.setPen(pen(QColor(0x6B, 0x4A, 0x10), w * 0.05));
    } else if (mood == 7) {
        p.drawRect(QRectF(r.left() + w * 0.22, r.top() + w * 0.33, w * 0.56, w * 0.12));
    } else if (mood == 8) {
        p.drawLine(le - QPointF(w * 0.07, 0), le + QPointF(w * 0.07, 0));
        p.drawLine(re - QPointF(w * 0.07, 0), re + QPointF(w * 0.07, 0));
    } else {
        p.drawEllipse(le, w * 0.05, w * 0.07);
        p.drawEllipse(re, w * 0.05, w * 0.07);
    }
    // Mood 9 adds brows over the default eyes, each slanting down towards the middle of the face.
    if (mood == 9) {
        p.drawLine(le + QPointF(-w * 0.08, -w * 0.12), le + QPointF(w * 0.06, -w * 0.06));
        p.drawLine(re + QPointF(w * 0.08, -w * 0.12), re + QPointF(-w * 0.06, -w * 0.06));
    }
    // The brush is cleared so arcs and lines stay unfilled; the laugh and tear cases set their own
    // brush.
    p.setBrush(Qt::NoBrush);
    const QRectF mouth(r.left() + w * 0.3, r.top() + w * 0.45, w * 0.4, w * 0.3);
    // Arcs 20 to 160 degrees are the upper half of the box, giving a down-turned mouth; the box is
    // moved 0.2w lower to compensate. Arcs 200 to 340 are the lower half, a smile, used by moods
    // 0, 4, 6 and 7. Mood 2 fills the lower half-chord, 3 draws a small open ellipse, and 5 and 8
    // draw a straight line.
    switch (mood) {
    case 1:
    case 9:
        p.drawArc(mouth.translated(0, w * 0.2), 20 * 16, 140 * 16);
        if (mood == 1) {
            p.setBrush(QColor(0x5A, 0xA9, 0xE6));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(le.x(), le.y() + w * 0.15), w * 0.04, w * 0.07);
        }
        break;
    case 2:
        p.setBrush(QColor(0x8B, 0x2A, 0x10));
        p.drawChord(mouth, 180 * 16, 180 * 16);
        break;
    case 3:
        p.drawEllipse(QPointF(r.center().x(), r.top() + w * 0.7), w * 0.08, w * 0.1);
        break;
    case 5:
    case 8:
        p.drawLine(QPointF(r.left() + w * 0.36, r.top() + w * 0.7), QPointF(r.left() + w * 0.64, r.top() + w * 0.7));
        break;
    default:
        p.drawArc(mouth, 200 * 16, 140 * 16);
        break;
    }
}

// Three points: 25% in at mid-height, 43% in at 30% up from the bottom, and 22% in from the right
// at 30% down. On 32 px that is (8, 16), (13.76, 22.4) and (24.96, 9.6).
void checkMark(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(pen(c, r.width() * 0.1));
    p.setBrush(Qt::NoBrush);
    QPolygonF tick;
    tick << QPointF(r.left() + r.width() * 0.25, r.center().y())
         << QPointF(r.left() + r.width() * 0.43, r.bottom() - r.height() * 0.3)
         << QPointF(r.right() - r.width() * 0.22, r.top() + r.height() * 0.3);
    p.drawPolyline(tick);
}

// No pen, so the edge is fill only. A radius of half the side turns a square into a circle, which
// is how the round badges below are made, for example 32 px with radius 16.
void roundedFill(QPainter& p, const QRectF& r, const QColor& c, qreal radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

// The pen colour becomes the text colour. The text is centred both ways in r, and a "\n" in t
// starts a new line.
void text(QPainter& p, const QRectF& r, const QString& t, const QColor& c, int px, bool bold = true)
{
    p.setPen(c);
    p.setFont(font(px, bold));
    p.drawText(r, Qt::AlignCenter, t);
}

// roundedFill leaves the brush at c and the pen off, so the lens polygon drawn next is filled with
// the same colour. That order is relied on here.
void camera(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal w = r.width();
    roundedFill(p, QRectF(r.left() + w * 0.12, r.top() + w * 0.3, w * 0.55, w * 0.4), c, w * 0.06);
    QPolygonF lens;
    lens << QPointF(r.left() + w * 0.67, r.top() + w * 0.45) << QPointF(r.left() + w * 0.88, r.top() + w * 0.32)
         << QPointF(r.left() + w * 0.88, r.top() + w * 0.68) << QPointF(r.left() + w * 0.67, r.top() + w * 0.55);
    p.drawPolygon(lens);
}

// The capsule's radius is half its width (0.12w of 0.24w), which rounds both ends. The 180 to 360
// degree arc is the lower half, a cradle under the capsule; a stem and a base follow.
void microphone(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal w = r.width();
    roundedFill(p, QRectF(r.left() + w * 0.38, r.top() + w * 0.15, w * 0.24, w * 0.42), c, w * 0.12);
    p.setPen(pen(c, w * 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(r.left() + w * 0.27, r.top() + w * 0.25, w * 0.46, w * 0.45), 180 * 16, 180 * 16);
    p.drawLine(QPointF(r.center().x(), r.top() + w * 0.7), QPointF(r.center().x(), r.top() + w * 0.84));
    p.drawLine(QPointF(r.left() + w * 0.38, r.top() + w * 0.84), QPointF(r.left() + w * 0.62, r.top() + w * 0.84));
}

// Each wave is an arc from −45 to 45 degrees, so it opens to the right, centred 0.45w across. Its
// radius is w × (0.12 + 0.14i): 0.26w, 0.40w and 0.54w, so on 24 px the two default waves have
// radii 6.24 and 9.6.
void speaker(QPainter& p, const QRectF& r, const QColor& c, int waves = 2)
{
    const qreal w = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF body;
    body << QPointF(r.left() + w * 0.15, r.top() + w * 0.38) << QPointF(r.left() + w * 0.3, r.top() + w * 0.38)
         << QPointF(r.left() + w * 0.48, r.top() + w * 0.2) << QPointF(r.left() + w * 0.48, r.top() + w * 0.8)
         << QPointF(r.left() + w * 0.3, r.top() + w * 0.62) << QPointF(r.left() + w * 0.15, r.top() + w * 0.62);
    p.drawPolygon(body);
    p.setPen(pen(c, w * 0.06));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= waves; ++i) {
        const qreal s = w * (0.12 + 0.14 * i);
        p.drawArc(QRectF(r.left() + w * 0.45 - s, r.center().y() - s, 2 * s, 2 * s), -45 * 16, 90 * 16);
    }
}

// A troubleshooting card: device glyph, a warning sign and the words.
void reportCard(QPainter& p, const QRectF& r, const std::function<void(QPainter&, const QRectF&)>& glyph,
                const QString& title)
{
    // The layout is sized from r's height. On 420 × 220 the glyph is a 120 px square at (30, 40),
    // the warning badge is a 48 px circle at x 130 to 178, and the title box runs from x 180, 200
    // wide, y 30 to 190.
    p.fillRect(r, QColor(0xF5, 0xF7, 0xFB));
    roundedFill(p, r.adjusted(10, 10, -10, -10), Qt::white, 12);
    glyph(p, QRectF(r.left() + 30, r.top() + 40, r.height() - 100, r.height() - 100));
    const QRectF warn(r.left() + r.height() - 90, r.top() + 40, 48, 48);
    roundedFill(p, warn, QColor(0xF5, 0xA6, 0x23), 24);
    text(p, warn, QStringLiteral("!"), Qt::white, 32);
    text(p, QRectF(r.left() + r.height() - 40, r.top() + 30, r.width() - r.height() + 20, r.height() - 60), title,
         QColor(0, 0, 0, 166), 17, false);
}

// Only collects the pictures; nothing is drawn until main calls each draw. square returns the
// largest square centred in r: 24 × 28 would give 24 × 24 starting 2 px down, while a square r
// comes back unchanged.
std::vector<Picture> pictures()
{
    std::vector<Picture> list;
    auto add = [&](const QString& path, int w, int h, Draw draw) { list.push_back({path, QSize(w, h), draw}); };
    auto square = [](const QRectF& r) {
        const qreal s = qMin(r.width(), r.height());
        return QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    };

    // Window chrome: light (lobby) and dark (live) title bars share these.
    const QColor chromeNormal(0x80, 0x80, 0x80);
    // chromeNormal and chromeHover are locals, so the lambdas that use them must capture by value
    // with [=]. Lambdas using only the namespace colours can stay [].
    const QColor chromeHover(0x3A, 0x5E, 0xAA);
    // The same cross is written under two file names that differ only in the case of the first
    // letter.
    for (const QString& base : {QStringLiteral("CustomTitleBarClose"), QStringLiteral("customTitleBarClose")})
        add("image/" + base + ".png", 24, 24, [=](QPainter& p, const QRectF& r) { cross(p, r, chromeNormal); });
    // The hover state adds a red rounded background with radius 4 behind a white cross.
    add("image/customTitleBarCloseHover.png", 24, 24, [=](QPainter& p, const QRectF& r) {
        roundedFill(p, r, kRed, 4);
        cross(p, r, Qt::white);
    });
    add("image/CustomTitleBarMin.png", 24, 24, [=](QPainter& p, const QRectF& r) { minus(p, r, chromeNormal); });
    add("image/customTitleBarMinHover.png", 24, 24, [=](QPainter& p, const QRectF& r) { minus(p, r, chromeHover); });
    add("image/CustomTitleBarMax.png", 24, 24, [=](QPainter& p, const QRectF& r) { maxBox(p, r, chromeNormal); });
    add("image/customTitleBarMaxHover.png", 24, 24, [=](QPainter& p, const QRectF& r) { maxBox(p, r, chromeHover); });
    add("image/CustomTitleBarNormal.png", 24, 24, [=](QPainter& p, const QRectF& r) { restoreBoxes(p, r, chromeNormal); });
    add("image/customTitleBarNormalHover.png", 24, 24,
        [=](QPainter& p, const QRectF& r) { restoreBoxes(p, r, chromeHover); });
    add("image/CustomTitleBarUpdate.png", 24, 24, [=](QPainter& p, const QRectF& r) { refreshArrow(p, r, chromeNormal); });
    // A faint 1.5 px ring (alpha 40) around the arrow. The hover version below colours both the
    // ring and the arrow.
    add("image/refresh.png", 36, 36, [=](QPainter& p, const QRectF& r) {
        ring(p, r, QColor(0, 0, 0, 40), 1.5);
        refreshArrow(p, r, chromeNormal);
    });
    add("image/refreshhover.png", 36, 36, [=](QPainter& p, const QRectF& r) {
        ring(p, r, chromeHover, 1.5);
        refreshArrow(p, r, chromeHover);
    });
    // A 28 px rounded badge 2 px from the top holding one letter; the word is centred in the space
    // right of x 30.
    add("image/liveSpaceLogo.png", 111, 32, [](QPainter& p, const QRectF& r) {
        roundedFill(p, QRectF(r.left(), r.top() + 2, 28, 28), kBrand, 6);
        text(p, QRectF(r.left(), r.top() + 2, 28, 28), QStringLiteral("K"), Qt::white, 20);
        text(p, r.adjusted(30, 0, 0, 0), QStringLiteral("Kezora"), Qt::white, 20);
    });
    add("image/liveSpaceSetting.png", 24, 24, [](QPainter& p, const QRectF& r) { gear(p, r, QColor(0xC8, 0xC8, 0xC8)); });
    add("image/liveSpaceSettingHover.png", 24, 24, [](QPainter& p, const QRectF& r) { gear(p, r, Qt::white); });
    // A factory: each call returns a lambda holding its own copy of the colour, so the normal and
    // hover pictures differ only in colour. A chevron runs between x 12 and x 5, and the label
    // starts at x 16.
    auto returnArrow = [](const QColor& c) {
        return [c](QPainter& p, const QRectF& r) {
            p.setPen(pen(c, 2));
            p.drawLine(QPointF(r.left() + 12, r.top() + 6), QPointF(r.left() + 5, r.center().y()));
            p.drawLine(QPointF(r.left() + 5, r.center().y()), QPointF(r.left() + 12, r.bottom() - 6));
            text(p, r.adjusted(16, 0, 0, 0), QStringLiteral("返回"), c, 14, false);
        };
    };
    add("image/courseListReturn.png", 60, 24, returnArrow(QColor(0, 0, 0, 166)));
    add("image/courseListReturnHover.png", 60, 24, returnArrow(kBlue));

    // Lobby.
    add("image/LoginWidgetLogo.png", 302, 48, [](QPainter& p, const QRectF& r) {
        // A 40 px badge at x 40 with a letter in it; the title is centred in the width right of x
        // 90.
        roundedFill(p, QRectF(r.left() + 40, r.top() + 4, 40, 40), kBrand, 8);
        text(p, QRectF(r.left() + 40, r.top() + 4, 40, 40), QStringLiteral("K"), Qt::white, 28);
        text(p, r.adjusted(90, 0, 0, 0), QStringLiteral("Kezora 学生端"), QColor(0x33, 0x33, 0x33), 26);
    });
    add("image/loginTitleClose.png", 24, 24, [=](QPainter& p, const QRectF& r) { cross(p, r, chromeNormal); });
    add("image/loginTitleMin.png", 24, 24, [=](QPainter& p, const QRectF& r) { minus(p, r, chromeNormal); });
    // A 12 × 21 phone outline with a single point 3 px above its bottom; the 1.5 px pen makes the
    // point visible. The label is drawn to the right of x 20.
    add("image/loginMail.png", 96, 25, [](QPainter& p, const QRectF& r) {
        p.setPen(pen(kBlue, 1.5));
        p.setBrush(Qt::NoBrush);
        const QRectF phone(r.left() + 4, r.top() + 2, 12, 21);
        p.drawRoundedRect(phone, 2, 2);
        p.drawPoint(QPointF(phone.center().x(), phone.bottom() - 3));
        text(p, r.adjusted(20, 0, 0, 0), QStringLiteral("手机登录"), kBlue, 15);
    });
    // The 0.5 px inset puts the 1 px stroke on whole pixels instead of straddling two.
    add("image/rememberPsdUncheck.png", 16, 16, [](QPainter& p, const QRectF& r) {
        p.setPen(pen(QColor(0xBF, 0xBF, 0xBF), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    });
    add("image/rememberPsdCheck.png", 16, 16, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r, kBlue, 2);
        checkMark(p, r, Qt::white);
    });
    add("image/courseListLogo.png", 100, 26, [](QPainter& p, const QRectF& r) {
        text(p, r, QStringLiteral("Kezora"), Qt::white, 20);
    });
    // A 4 px ring inset 8, with two hands from the centre: 14 px straight up and one towards (10,
    // 6).
    add("image/courseListStart.png", 64, 64, [](QPainter& p, const QRectF& r) {
        // A clock face: this week's lessons.
        ring(p, r.adjusted(8, 8, -8, -8), Qt::white, 4);
        p.setPen(pen(Qt::white, 4));
        p.drawLine(r.center(), r.center() + QPointF(0, -14));
        p.drawLine(r.center(), r.center() + QPointF(10, 6));
    });
    // Three bars 13 px apart (y 14, 27, 40), each 2 px further right and 4 px narrower: widths 40,
    // 36 and 32.
    add("image/courseListAll.png", 64, 64, [](QPainter& p, const QRectF& r) {
        // A stack of books: all courses.
        for (int i = 0; i < 3; ++i)
            roundedFill(p, QRectF(r.left() + 12 + i * 2, r.top() + 14 + i * 13, 40 - i * 4, 10), Qt::white, 2);
    });
    // A diagonal gradient from the top-left to the bottom-right corner fills the background.
    add("image/courseDefaultPic.png", 170, 96, [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(0xFB, 0xE3, 0xDB));
        g.setColorAt(1, QColor(0xD8, 0xE1, 0xF3));
        p.fillRect(r, g);
        p.setPen(pen(kBrand, 3));
        // The text colour comes from the brand pen just set. The first pass uses the painter's
        // current font; the mark is then drawn again at 28 px in a slightly taller box, both
        // centred.
        p.drawText(QRectF(r.left(), r.top(), r.width(), r.height() * 0.7), Qt::AlignCenter, QStringLiteral("</>"));
        p.setFont(font(28));
        p.drawText(QRectF(r.left(), r.top(), r.width(), r.height() * 0.75), Qt::AlignCenter, QStringLiteral("</>"));
        text(p, QRectF(r.left(), r.bottom() - 30, r.width(), 24), QStringLiteral("Kezora"), kBlue, 14);
    });
    // A desk top at y 190, a card 160 × 110 first filled white then outlined, a "?" centred in the
    // card, and two legs from y 204 down to 270.
    add("image/notCourseView.png", 440, 320, [](QPainter& p, const QRectF& r) {
        // An empty desk: no lessons.
        roundedFill(p, QRectF(r.left() + 70, r.top() + 190, 300, 14), QColor(0xC9, 0xD3, 0xEA), 6);
        roundedFill(p, QRectF(r.left() + 140, r.top() + 70, 160, 110), Qt::white, 10);
        p.setPen(pen(kBlue, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r.left() + 140, r.top() + 70, 160, 110), 10, 10);
        text(p, QRectF(r.left() + 140, r.top() + 70, 160, 110), QStringLiteral("?"), kBlue, 60);
        p.setPen(pen(QColor(0xC9, 0xD3, 0xEA), 4));
        p.drawLine(QPointF(r.left() + 110, r.top() + 204), QPointF(r.left() + 110, r.top() + 270));
        p.drawLine(QPointF(r.left() + 330, r.top() + 204), QPointF(r.left() + 330, r.top() + 270));
    });
    // The same head glyph is used at two sizes, 84 and 32 px, with different colour pairs.
    add("image/defaultHeadImg.png", 84, 84,
        [](QPainter& p, const QRectF& r) { head(p, r, QColor(0xE6, 0xEC, 0xF7), QColor(0x9D, 0xB0, 0xD6)); });
    // The panel colours are those of the course list's side bar and of a teacher row.
    add("image/headImgBorder.png", 84, 84,
        [](QPainter& p, const QRectF& r) { headFrame(p, r, QColor(0xDF, 0x5F, 0x3F), Qt::white, 4); });
    add("image/teacherInfoWidget_defaultHead.png", 32, 32,
        [](QPainter& p, const QRectF& r) { head(p, r, QColor(0xFB, 0xE3, 0xDB), kBrand); });
    // The same frame as headImgBorder, but on a white panel with a 2 px ring.
    add("image/teacherInfoWidget_headBorder.png", 32, 32,
        [](QPainter& p, const QRectF& r) { headFrame(p, r, Qt::white, QColor(0xEE, 0xEE, 0xEE), 2); });
    // square keeps the triangle's proportions inside the 16 px image.
    add("image/btnTablePlay.png", 16, 16, [=](QPainter& p, const QRectF& r) { playTriangle(p, square(r), Qt::white); });

    // Live lesson and chat.
    add("image/btnEmoji.png", 24, 24,
        [](QPainter& p, const QRectF& r) { face(p, r, QColor(0xE0, 0xE0, 0xE0), 0); });
    // Same mood 0 as btnEmoji; only the fill changes for hover.
    add("image/btnEmojihover.png", 24, 24,
        [](QPainter& p, const QRectF& r) { face(p, r, QColor(0xFF, 0xD2, 0x4C), 0); });
    // A pill with radius 8, half its height, and a 12 px knob inset 2. The knob sits on the left
    // on a grey track here and on the right on a brand track in viewTeacher.
    add("image/viewTeacherClose.png", 30, 16, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r, QColor(0xBF, 0xBF, 0xBF), 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(r.left() + 2, r.top() + 2, 12, 12));
    });
    add("image/viewTeacher.png", 30, 16, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r, kBrand, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(r.right() - 14, r.top() + 2, 12, 12));
    });
    // The bubble body stops 7 px above the bottom. The tail triangle spans x 30 to 50 and reaches
    // 1 px from the bottom. simplified() merges the two into one outline, so no stroke crosses the
    // join.
    add("image/chat/emojibg.png", 266, 176, [](QPainter& p, const QRectF& r) {
        QPainterPath bubble;
        bubble.addRoundedRect(r.adjusted(1, 1, -1, -7), 8, 8);
        QPolygonF tail;
        tail << QPointF(r.left() + 30, r.bottom() - 8) << QPointF(r.left() + 40, r.bottom() - 1)
             << QPointF(r.left() + 50, r.bottom() - 8);
        bubble.addPolygon(tail);
        p.setPen(pen(QColor(0, 0, 0, 40), 1));
        p.setBrush(Qt::white);
        p.drawPath(bubble.simplified());
    });
    // Three fills, one for each group of five pictures.
    const QColor faceColours[] = {QColor(0xFF, 0xD2, 0x4C), QColor(0xFF, 0xC1, 0x3B), QColor(0xFF, 0xDA, 0x6A)};
    // mood = (i − 1) % 10 gives moods 0 to 9, then 0 to 4 again. The fill index (i − 1) / 5 is 0
    // for 1–5, 1 for 6–10 and 2 for 11–15. So emoji12 is mood 1 with the third fill and, since 12
    // is even, a blue dot; emoji11 is mood 0 with a red dot.
    for (int i = 1; i <= 15; ++i) {
        const int mood = (i - 1) % 10;
        const QColor fill = faceColours[(i - 1) / 5];
        // %1 is padded to two digits with '0', giving emoji01 to emoji15. [=] copies i, mood and
        // fill, so each lambda keeps its own iteration's values.
        add(QStringLiteral("image/chat/emoji%1.png").arg(i, 2, 10, QLatin1Char('0')), 48, 48,
            [=](QPainter& p, const QRectF& r) {
                face(p, r.adjusted(2, 2, -2, -2), fill, mood);
                if (i > 10) {
                    // The third row carries a small mark so no two look alike.
                    p.setPen(Qt::NoPen);
                    p.setBrush(i % 2 ? kRed : kBlue);
                    p.drawEllipse(QPointF(r.right() - 8, r.top() + 8), 5, 5);
                }
            });
    }
    // A pentagon whose top-right corner is cut from (30, 4) to (40, 14). The two lines then draw
    // the fold, and three text lines sit 6 px apart from y 22.
    add("image/chat/file.png", 48, 48, [](QPainter& p, const QRectF& r) {
        QPolygonF sheet;
        sheet << QPointF(r.left() + 10, r.top() + 4) << QPointF(r.left() + 30, r.top() + 4)
              << QPointF(r.left() + 40, r.top() + 14) << QPointF(r.left() + 40, r.bottom() - 4)
              << QPointF(r.left() + 10, r.bottom() - 4);
        p.setPen(pen(kBlue, 2));
        p.setBrush(QColor(0xEE, 0xF2, 0xFA));
        p.drawPolygon(sheet);
        p.drawLine(QPointF(r.left() + 30, r.top() + 4), QPointF(r.left() + 30, r.top() + 14));
        p.drawLine(QPointF(r.left() + 30, r.top() + 14), QPointF(r.left() + 40, r.top() + 14));
        for (int k = 0; k < 3; ++k)
            p.drawLine(QPointF(r.left() + 16, r.top() + 22 + k * 6), QPointF(r.left() + 34, r.top() + 22 + k * 6));
    });
    // Two rounded rects offset 4 px left and 4 px down from each other. Like returnArrow, it is a
    // factory that varies only the colour.
    auto link = [](const QColor& c) {
        return [c](QPainter& p, const QRectF& r) {
            p.setPen(pen(c, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(r.left() + 8, r.top() + 3, 12, 14), 2, 2);
            p.drawRoundedRect(QRectF(r.left() + 4, r.top() + 7, 12, 14), 2, 2);
        };
    };
    add("image/chat/urlcopy.png", 24, 24, link(kGrey));
    add("image/chat/urlcopyhover.png", 24, 24, link(kBlue));
    // testsmile uses mood 2 (laugh), not 0; testcry uses mood 1.
    add("image/testsmile.png", 32, 32, [](QPainter& p, const QRectF& r) { face(p, r, QColor(0xFF, 0xD2, 0x4C), 2); });
    add("image/testcry.png", 32, 32, [](QPainter& p, const QRectF& r) { face(p, r, QColor(0xFF, 0xD2, 0x4C), 1); });
    // A rounded panel with a 20 px square badge at (6, 8) holding a short label, and a second
    // label to the right of x 26.
    add("image/question/python.png", 64, 36, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r, QColor(0x30, 0x69, 0x98), 6);
        roundedFill(p, QRectF(r.left() + 6, r.top() + 8, 20, 20), QColor(0xFF, 0xD4, 0x3B), 5);
        text(p, QRectF(r.left() + 6, r.top() + 8, 20, 20), QStringLiteral("Py"), QColor(0x30, 0x69, 0x98), 11);
        text(p, r.adjusted(26, 0, 0, 0), QStringLiteral("编程"), Qt::white, 13);
    });
    // Quiz results: 540 x 200 banners on a transparent background, a mark and the verdict.
    auto resultBanner = [](const QColor& colour, const QString& verdict, int mark) {
        // The dark panel is inset 20 × 30, giving 500 × 140. The 100 px badge with radius 50 is a
        // circle, spanning y 50 to 150 and so centred in the 200 px height. The verdict fills x
        // 170 to 510.
        return [=](QPainter& p, const QRectF& r) {
            roundedFill(p, r.adjusted(20, 30, -20, -30), QColor(0x27, 0x29, 0x2D, 235), 28);
            const QRectF badge(r.left() + 56, r.top() + 50, 100, 100);
            roundedFill(p, badge, colour, 50);
            // mark 0 draws a tick, 1 a cross with a 0.32 inset, and any other value a "?"; the
            // three banners below pass 0, 1 and 2.
            if (mark == 0)
                checkMark(p, badge, Qt::white);
            else if (mark == 1)
                cross(p, badge, Qt::white, 0.32);
            else
                text(p, badge, QStringLiteral("?"), Qt::white, 60);
            text(p, QRectF(r.left() + 170, r.top(), r.width() - 200, r.height()), verdict, Qt::white, 36);
        };
    };
    add("image/question/resultRight.png", 540, 200, resultBanner(kGreen, QStringLiteral("恭喜你，答对了"), 0));
    add("image/question/resultError.png", 540, 200, resultBanner(kRed, QStringLiteral("答错啦，下次加油"), 1));
    add("image/question/resultNoAnswer.png", 540, 200, resultBanner(kGrey, QStringLiteral("未答题，下次加油"), 2));

    // Playback.
    add("image/btnPlayback_stoping.png", 24, 28, [](QPainter& p, const QRectF& r) { playTriangle(p, r, Qt::white); });
    // The _stoping file shows the play triangle and the _playing file shows pause bars, on the
    // full 24 × 28 rect.
    add("image/btnPlayback_playing.png", 24, 28, [](QPainter& p, const QRectF& r) { pauseBars(p, r, Qt::white); });
    add("image/playbackVolImg.png", 24, 24, [](QPainter& p, const QRectF& r) { speaker(p, r, Qt::white); });
    // Two right-pointing chevrons 5 px apart, each reaching 4 px from the top and bottom.
    add("image/playback/arrows.png", 16, 16, [](QPainter& p, const QRectF& r) {
        p.setPen(pen(Qt::white, 2));
        p.drawLine(QPointF(r.left() + 4, r.top() + 4), QPointF(r.left() + 8, r.center().y()));
        p.drawLine(QPointF(r.left() + 8, r.center().y()), QPointF(r.left() + 4, r.bottom() - 4));
        p.drawLine(QPointF(r.left() + 9, r.top() + 4), QPointF(r.left() + 13, r.center().y()));
        p.drawLine(QPointF(r.left() + 13, r.center().y()), QPointF(r.left() + 9, r.bottom() - 4));
    });

    // Device check.
    add("image/devideCheckCombobox.png", 12, 8, [](QPainter& p, const QRectF& r) {
        // A down-pointing triangle spanning the whole 12 × 8 image.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        QPolygonF tri;
        tri << r.topLeft() << r.topRight() << QPointF(r.center().x(), r.bottom());
        p.drawPolygon(tri);
    });
    // A pill with radius 32, half its height. The play glyph sits in a 40 px box at x 40 and the
    // three-wave speaker in a 48 px box 84 px from the right; the label is centred across the full
    // width.
    add("image/audioOutCheckPlay.png", 336, 64, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r.adjusted(1, 1, -1, -1), kBlue, 32);
        playTriangle(p, QRectF(r.left() + 40, r.top() + 12, 40, 40), Qt::white);
        speaker(p, QRectF(r.right() - 84, r.top() + 8, 48, 48), Qt::white, 3);
        text(p, r, QStringLiteral("播放测试声音"), Qt::white, 20);
    });
    add("image/micphoneCheck.png", 64, 64, [](QPainter& p, const QRectF& r) { microphone(p, r, kBlue); });
    add("image/itemCheckSuccess.png", 32, 32, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r, kGreen, 16);
        checkMark(p, r, Qt::white);
    });
    add("image/itemCheckFail.png", 32, 32, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r, kRed, 16);
        cross(p, r, Qt::white, 0.32);
    });
    // The fill is inset 6, 108 px wide with radius 54, so it is a circle. The translucent 6 px
    // ring covers the outer band from 0 to 6, and the tick uses the full rect.
    add("image/checkSuccessImage.png", 120, 120, [](QPainter& p, const QRectF& r) {
        roundedFill(p, r.adjusted(6, 6, -6, -6), kGreen, 54);
        ring(p, r, QColor(0x3B, 0xB3, 0x6A, 90), 6);
        checkMark(p, r, Qt::white);
    });
    // Each card passes its own device glyph as a lambda; reportCard chooses the glyph's square.
    add("image/camReport.png", 420, 220, [](QPainter& p, const QRectF& r) {
        reportCard(p, r, [](QPainter& q, const QRectF& g) { camera(q, g, kBlue); },
                   QStringLiteral("请检查摄像头是否连接，\n或被其他程序占用"));
    });
    add("image/audioReport.png", 420, 220, [](QPainter& p, const QRectF& r) {
        reportCard(p, r, [](QPainter& q, const QRectF& g) { speaker(q, g, kBlue, 3); },
                   QStringLiteral("请检查扬声器或耳机\n是否连接、音量是否打开"));
    });
    add("image/micReport.png", 420, 220, [](QPainter& p, const QRectF& r) {
        reportCard(p, r, [](QPainter& q, const QRectF& g) { microphone(q, g, kBlue); },
                   QStringLiteral("请检查麦克风是否连接，\n系统是否允许使用麦克风"));
    });

    // The live window's placeholders: the teacher's area and the camera.
    add("studentTeach.png", 1004, 660, [](QPainter& p, const QRectF& r) {
        // Positions are relative to the centre, (502, 330) on 1004 × 660. The panel spans y 180 to
        // 440, a screen outline and stand sit inside it, and the caption box runs from y 460 to
        // 500.
        p.fillRect(r, QColor(0x2B, 0x2D, 0x2E));
        roundedFill(p, QRectF(r.center().x() - 260, r.center().y() - 150, 520, 260), QColor(0x3A, 0x3C, 0x3D), 16);
        p.setPen(pen(QColor(0x9A, 0x9C, 0x9D), 6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r.center().x() - 120, r.center().y() - 110, 240, 150), 10, 10);
        p.drawLine(QPointF(r.center().x() - 60, r.center().y() + 70), QPointF(r.center().x() + 60, r.center().y() + 70));
        text(p, QRectF(r.left(), r.center().y() + 130, r.width(), 40), QStringLiteral("等待老师开始上课"),
             QColor(0xC8, 0xC8, 0xC8), 28, false);
    });
    // A 100 px head in a rect from y 42 to 142, so centred at y 92, and a 36 px camera glyph 8 px
    // in from the top-right corner.
    add("studentView.png", 360, 204, [](QPainter& p, const QRectF& r) {
        p.fillRect(r, QColor(0x35, 0x37, 0x38));
        head(p, QRectF(r.center().x() - 50, r.center().y() - 60, 100, 100), QColor(0x4A, 0x4C, 0x4D),
             QColor(0x8A, 0x8C, 0x8D));
        camera(p, QRectF(r.right() - 44, r.top() + 8, 36, 36), QColor(0x8A, 0x8C, 0x8D));
    });
    return list;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QGuiApplication is built, so the application starts on the offscreen platform and
    // needs no display. QGuiApplication itself is still needed for fonts and text drawing. This
    // overwrites any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit codes: 2 when there is no output folder, 1 when any picture could not be written, 0
    // when every picture was written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: kez_resgen OUTPUT_DIR\n");
        return 2;
    }
    // The argument is decoded in the local 8-bit encoding, so folder names outside ASCII keep
    // their meaning.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failures = 0;
    for (const Picture& pic : pictures()) {
        // Each picture gets a fresh premultiplied-alpha image cleared to transparent, so every
        // pixel its draw leaves untouched stays see-through in the PNG.
        QImage image(pic.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            pic.draw(painter, QRectF(QPointF(0, 0), QSizeF(pic.size)));
        }
        // filePath joins the relative picture path to the output folder. mkpath creates folders
        // such as image/chat first; its result is not checked, so a folder that cannot be made
        // shows up as a save failure.
        const QString path = out.filePath(pic.path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A failed save is reported and counted, and the loop goes on, so one bad path does not
        // stop the remaining pictures.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "kez_resgen: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
