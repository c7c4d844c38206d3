#pragma once
// Charts drawn by the service as inline SVG (no script, so the pages keep a
// script-free Content-Security-Policy), and the test the rollout views state.
#include <string>
#include <vector>

namespace bv::service {

struct ChartSeries {
    std::string name;
    std::vector<double> values;  // one per x label
};

// Lines over x labels (days, levels); `title` is the chart's accessible name.
std::string SvgLineChart(const std::string& title, const std::vector<std::string>& xLabels,
                         const std::vector<ChartSeries>& series);
// Grouped bars, one group per label.
std::string SvgBarChart(const std::string& title, const std::vector<std::string>& labels,
                        const std::vector<ChartSeries>& series);

// Two-proportion z-test (pooled, two-sided): is x1/n1 different from x2/n2?
struct ProportionTest {
    double p1 = 0, p2 = 0, z = 0, pValue = 1;
    bool valid = false;  // both groups non-empty and the pooled share strictly between 0 and 1
};
ProportionTest TwoProportionZ(double x1, double n1, double x2, double n2);

}  // namespace bv::service
