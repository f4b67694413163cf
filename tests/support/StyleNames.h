#pragma once

#include <algorithm>

#include <QImage>
#include <QRect>
#include <QVector>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

// Names that a widget's own style sheet selects by "#name" but that neither
// it nor any widget inside it carries: a rule that styles nothing, as when a
// widget is renamed after it was styled. Each entry reads "Class#name".
inline QStringList unreachedStyleNames(QWidget* root)
{
    // Only the selectors before each "{": a sheet of bare declarations has
    // colours like #FFFFFF and no selector at all.
    static const QRegularExpression rule(QStringLiteral("([^{}]*)\\{[^}]*\\}"));
    static const QRegularExpression idSelector(QStringLiteral("#([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList unreached;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        QString selectors;
        auto rules = rule.globalMatch(widget->styleSheet());
        while (rules.hasNext())
            selectors += rules.next().captured(1) + QLatin1Char(' ');
        auto it = idSelector.globalMatch(selectors);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            if (widget->objectName() != name && !widget->findChild<QWidget*>(name))
                unreached << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + name;
        }
    }
    unreached.removeDuplicates();
    return unreached;
}

// Whether every pixel of a grabbed widget outside the given rectangles (its
// buttons, its text) has the colour, as a box with a styled background shows it.
inline bool onlyColourOutside(const QImage& grabbed, QRgb colour, const QVector<QRect>& except)
{
    const QImage image = grabbed.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool excepted = std::any_of(except.begin(), except.end(),
                                              [x, y](const QRect& rect) { return rect.contains(x, y); });
            if (!excepted && (image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                return false;
        }
    }
    return true;
}
