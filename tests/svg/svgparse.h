// Reads a written SVG document back with QXmlStreamReader: whether it is
// well formed, its size and its elements in document order.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <vector>

namespace svgparse {

struct Element {
    QString name;                  // "circle", "line", …
    // Every attribute except style, whose properties are split out below.
    QMap<QString, QString> attr;   // attributes but style
    QMap<QString, QString> style;  // the style attribute's properties
    QString text;                  // a text element's content
    bool inGroup = false;          // inside the <g> of the axes

    // A missing key reads as 0, because an empty string converts to 0.
    double num(const QString& key) const { return attr.value(key).toDouble(); }
    double styleNum(const QString& key) const { return style.value(key).toDouble(); }
    // "1,2 3.5,4" gives (1,2) and (3.5,4); a pair without exactly one comma is skipped.
    std::vector<QPointF> points() const
    {
        std::vector<QPointF> out;
        for (const QString& pair : attr.value(QStringLiteral("points")).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(QLatin1Char(','));
            if (xy.size() == 2) out.emplace_back(xy[0].toDouble(), xy[1].toDouble());
        }
        return out;
    }
};

struct Document {
    bool wellFormed = false;
    QString error;
    QString width, height, viewBox;
    int groups = 0;
    std::vector<Element> elements;

    // Keeps only the elements with this name on the chosen side of a group; by default, those
    // outside any <g>.
    std::vector<Element> named(const QString& name, bool grouped = false) const
    {
        std::vector<Element> out;
        for (const Element& e : elements)
            if (e.name == name && e.inGroup == grouped) out.push_back(e);
        return out;
    }
};

inline Document parse(const QByteArray& data)
{
    Document d;
    QXmlStreamReader r(data);
    // Counts the <g> elements still open, so an element is marked inGroup at any depth of nesting.
    int depthInGroup = 0;
    while (!r.atEnd()) {
        r.readNext();
        // Checked before the start-element test, since an end element is skipped by the continue
        // that follows.
        if (r.isEndElement() && r.name() == QLatin1String("g")) --depthInGroup;
        if (!r.isStartElement()) continue;
        const QString name = r.name().toString();
        // The root's size and viewBox go to the document, not to the element list.
        if (name == QLatin1String("svg")) {
            d.width = r.attributes().value(QStringLiteral("width")).toString();
            d.height = r.attributes().value(QStringLiteral("height")).toString();
            d.viewBox = r.attributes().value(QStringLiteral("viewBox")).toString();
            continue;
        }
        if (name == QLatin1String("g")) {
            ++d.groups;
            ++depthInGroup;
            continue;
        }
        Element e;
        e.name = name;
        e.inGroup = depthInGroup > 0;
        for (const QXmlStreamAttribute& a : r.attributes()) {
            if (a.name() == QLatin1String("style")) {
                for (const QString& p : a.value().toString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    // Each property splits at its first colon, so a value that holds further
                    // colons stays whole.
                    const int colon = p.indexOf(QLatin1Char(':'));
                    e.style.insert(p.left(colon), p.mid(colon + 1));
                }
            } else {
                e.attr.insert(a.name().toString(), a.value().toString());
            }
        }
        // readElementText reads on to the closing tag, and trimming removes the line feeds the
        // writer puts around the content.
        if (name == QLatin1String("text")) e.text = r.readElementText().trimmed();
        d.elements.push_back(e);
    }
    // Read after the loop, so an error anywhere in the document marks it not well formed.
    d.wellFormed = !r.hasError();
    d.error = r.errorString();
    return d;
}

}  // namespace svgparse
