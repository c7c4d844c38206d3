/*
 * Draws line and bar charts as SVG text and computes a two-proportion z-test. Each chart takes its
 * scale from MaxOf, lets Frame open the svg element with grid and labels, adds its own marks, then
 * appends the Legend and the closing tag. Frame and the charts compute positions separately from
 * the same constants, so a change to the geometry in one must be matched in the others.
 */
#include "console/Charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "routes/Html.h"

namespace bv::service {
namespace {

// The margins leave a plot area of 760 - 56 - 44 = 660 by 260 - 24 - 40 = 196 units.
constexpr int kWidth = 760, kHeight = 260, kLeft = 56, kRight = 44, kTop = 24, kBottom = 40;
// Picked with k % 6 in the legend and both charts, so the 6 must follow the array's length; a
// seventh series reuses the first colour.
constexpr const char* kColours[] = {"#1f6fb2", "#d9822b", "#2e9e4f", "#c23b3b", "#7b52ab", "#6b6b6b"};

// Large values are tested first so they get the short form: 1234567 gives 1.23e+06, 3 gives 3 and
// 2.5 gives 2.50.
std::string Num(double v) {
    char text[32];
    if (std::fabs(v) >= 1e6) std::snprintf(text, sizeof text, "%.3g", v);
    else if (v == std::floor(v)) std::snprintf(text, sizeof text, "%.0f", v);
    else std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten: for 37 the power is 10, and 50 is the
// first step that fits. Zero or less gives 1, so the charts can divide by the result.
double NiceMax(double v) {
    if (v <= 0) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (v <= m * p) return m * p;
    return 10 * p;
}

std::string Frame(const std::string& title, const std::vector<std::string>& labels, double top, std::size_t slots,
                  bool centred) {
    std::string s = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(kWidth) +
                    " " + std::to_string(kHeight) + "\" role=\"img\" aria-label=\"" + EscapeHtml(title) + "\">";
    s += "<title>" + EscapeHtml(title) + "</title>";
    const int plotH = kHeight - kTop - kBottom, plotW = kWidth - kLeft - kRight;
    for (int i = 0; i <= 4; ++i) {
        // SVG y grows downwards, so values are subtracted from the bottom edge: i = 0 lies at 220
        // and i = 4 at 24.
        const double y = kTop + plotH - plotH * i / 4.0;
        s += "<line x1=\"" + std::to_string(kLeft) + "\" x2=\"" + std::to_string(kWidth - kRight) + "\" y1=\"" + Num(y) +
             "\" y2=\"" + Num(y) + "\" stroke=\"#ddd\"/>";
        s += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(y + 4) +
             "\" font-size=\"11\" text-anchor=\"end\" fill=\"#444\">" + Num(top * i / 4.0) + "</text>";
    }
    // At most about 12 x labels, evenly spread.
    const std::size_t step = std::max<std::size_t>(1, (labels.size() + 11) / 12);
    // Thirty labels give a step of 41 / 12 = 3, so labels 0, 3, 6 up to 27 are drawn.
    for (std::size_t i = 0; i < labels.size(); i += step) {
        // Centred labels sit mid-slot, under a group of bars. Otherwise the first and last lie on
        // the plot's edges like the points of a line, and a lone label goes in the middle.
        const double x = kLeft + (centred ? (i + 0.5) * plotW / static_cast<double>(slots)
                                          : (slots > 1 ? i * plotW / static_cast<double>(slots - 1) : plotW / 2.0));
        s += "<text x=\"" + Num(x) + "\" y=\"" + std::to_string(kHeight - kBottom + 16) +
             "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#444\">" + EscapeHtml(labels[i]) + "</text>";
    }
    return s;
}

std::string Legend(const std::vector<ChartSeries>& series) {
    std::string s;
    double x = kLeft;
    for (std::size_t k = 0; k < series.size(); ++k) {
        s += "<rect x=\"" + Num(x) + "\" y=\"6\" width=\"10\" height=\"10\" fill=\"" + kColours[k % 6] + "\"/>";
        s += "<text x=\"" + Num(x + 14) + "\" y=\"15\" font-size=\"12\" fill=\"#222\">" + EscapeHtml(series[k].name) + "</text>";
        // Text width is estimated at 7 units a byte, plus 24 for the box and gaps: a four-letter
        // name moves the next entry 52 to the right.
        x += 24 + 7.0 * static_cast<double>(series[k].name.size());
    }
    return s;
}

double MaxOf(const std::vector<ChartSeries>& series) {
    double top = 0;
    for (const auto& s : series)
        for (double v : s.values) top = std::max(top, v);
    return NiceMax(top);
}

}  // namespace

std::string SvgLineChart(const std::string& title, const std::vector<std::string>& xLabels,
                         const std::vector<ChartSeries>& series) {
    const double top = MaxOf(series);
    std::string s = Frame(title, xLabels, top, xLabels.size(), false);
    const int plotH = kHeight - kTop - kBottom, plotW = kWidth - kLeft - kRight;
    for (std::size_t k = 0; k < series.size(); ++k) {
        std::string points;
        const auto& v = series[k].values;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Points spread over the series' own length, so they line up with the labels only when
            // there is one value per label.
            const double x = kLeft + (v.size() > 1 ? i * plotW / static_cast<double>(v.size() - 1) : plotW / 2.0);
            const double y = kTop + plotH - plotH * v[i] / top;
            points += Num(x) + "," + Num(y) + " ";
        }
        s += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + std::string(kColours[k % 6]) + "\" points=\"" +
             points + "\"/>";
    }
    return s + Legend(series) + "</svg>";
}

std::string SvgBarChart(const std::string& title, const std::vector<std::string>& labels,
                        const std::vector<ChartSeries>& series) {
    const double top = MaxOf(series);
    std::string s = Frame(title, labels, top, labels.size(), true);
    const int plotH = kHeight - kTop - kBottom, plotW = kWidth - kLeft - kRight;
    const double slot = labels.empty() ? plotW : plotW / static_cast<double>(labels.size());
    // The bars of one label share 80% of its slot, leaving 10% free on each side. Three labels and
    // two series give slots of 220 and bars 88 wide; the second label's bars start at 298 and 386.
    const double bar = slot * 0.8 / std::max<std::size_t>(1, series.size());
    for (std::size_t k = 0; k < series.size(); ++k) {
        // Values beyond the last label have no slot and are not drawn.
        for (std::size_t i = 0; i < series[k].values.size() && i < labels.size(); ++i) {
            const double h = plotH * series[k].values[i] / top;
            const double x = kLeft + i * slot + slot * 0.1 + k * bar;
            s += "<rect x=\"" + Num(x) + "\" y=\"" + Num(kTop + plotH - h) + "\" width=\"" + Num(std::max(bar, 0.5)) +
                 "\" height=\"" + Num(h) + "\" fill=\"" + kColours[k % 6] + "\"/>";
        }
    }
    return s + Legend(series) + "</svg>";
}

ProportionTest TwoProportionZ(double x1, double n1, double x2, double n2) {
    ProportionTest t;
    if (n1 <= 0 || n2 <= 0) return t;
    t.p1 = x1 / n1;
    t.p2 = x2 / n2;
    const double pooled = (x1 + x2) / (n1 + n2);
    const double se = std::sqrt(pooled * (1 - pooled) * (1 / n1 + 1 / n2));
    // The error is zero when both groups have no successes or nothing but successes, and the
    // negated test also catches NaN. p1 and p2 are already filled in by then, so check `valid`
    // before using z or pValue.
    if (!(se > 0)) return t;
    t.z = (t.p2 - t.p1) / se;
    // Two-sided p-value from the normal distribution. For 10 of 100 against 20 of 100, pooled is
    // 0.15, se about 0.0505, z about 1.98 and p about 0.048; z is positive when the second
    // proportion is higher.
    t.pValue = std::erfc(std::fabs(t.z) / std::sqrt(2.0));
    t.valid = true;
    return t;
}

}  // namespace bv::service
