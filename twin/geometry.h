/*
 * Arithmetic on cell positions and half-open rectangles, so that width is simply b.x - a.x and
 * rectangles sharing an edge share no cell; move, grow and intersect change the rectangle in place
 * and return it for chaining.
 */
#pragma once
// Points and rectangles in character cells. A rectangle's second corner is exclusive.
#include <algorithm>

namespace twin {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Rect {
    Point a;  // upper-left corner, inclusive
    Point b;  // lower-right corner, exclusive

    Rect() = default;
    Rect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
    Rect(Point pa, Point pb) : a(pa), b(pb) {}

    int width() const { return b.x - a.x; }
    int height() const { return b.y - a.y; }
    bool empty() const { return a.x >= b.x || a.y >= b.y; }
    bool contains(Point p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }

    Rect& move(int dx, int dy) { a.x += dx; a.y += dy; b.x += dx; b.y += dy; return *this; }
    Rect& grow(int dx, int dy) { a.x -= dx; a.y -= dy; b.x += dx; b.y += dy; return *this; }
    // Disjoint rectangles leave the corners crossed: columns 0 to 5 with 8 to 10 give a.x 8 and
    // b.x 5, a width of -3, so test empty() before using the size.
    Rect& intersect(const Rect& r) {
        a.x = std::max(a.x, r.a.x); a.y = std::max(a.y, r.a.y);
        b.x = std::min(b.x, r.b.x); b.y = std::min(b.y, r.b.y);
        return *this;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace twin
