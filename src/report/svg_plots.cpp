/*
 * Turns a run's statistics into standalone SVG text. Each plot gathers its values first, picks the
 * axis tops from the largest of them, and then appends elements to one string, so later elements
 * are painted over earlier ones. A Frame maps data values to pixels, and axis, dots and lines
 * agree only while they are given the same axis top. Every z, thresholds included, becomes a
 * height through MinusLog10P, and values that are not finite are left out.
 */
#include "report/svg_plots.h"

#include <algorithm>
#include <cmath>

#include "report/results_table.h"
#include "report/significance.h"
#include "report/summary.h"

namespace veltro {
namespace {

constexpr double kSmallestP = 1e-300;  // a p-value that underflowed is drawn at this height
// Picked by a running chromosome count modulo 2, so neighbouring chromosomes differ whatever their
// names are.
const char* const kChromosomeColours[2] = {"#1f4e79", "#7fa7d0"};
// Statistic s takes entry s % 3, so a fourth statistic would repeat the first colour.
const char* const kStatisticColours[3] = {"#c0504d", "#9bbb59", "#1f4e79"};

// Outer size and margins in pixels. X and Y map 0 to high onto the plot area, so high must be
// above zero. SVG y grows downwards, hence Y subtracts from the bottom edge: with height 320, top
// 30 and bottom 45, the value 0 lies at 275 and high at 30.
struct Frame {
  double width, height, left, right, top, bottom;
  double PlotWidth() const { return width - left - right; }
  double PlotHeight() const { return height - top - bottom; }
  double X(double value, double high) const { return left + value / high * PlotWidth(); }
  double Y(double value, double high) const { return height - bottom - value / high * PlotHeight(); }
};

// Coordinates to a tenth of a pixel; tick labels as short as they go.
std::string Number(double value) { return FormatValue("%.1f", value); }
std::string TickText(double value) { return FormatValue("%g", value); }

// Without the floor a p of 0 would give an infinite height, which would ruin the axis top; with it
// no height exceeds 300.
double MinusLog10P(double z) { return -std::log10(std::max(TwoSidedNormalP(z), kSmallestP)); }

// A round step giving about five ticks from 0 to high.
double TickStep(double high) {
  // high must be above zero for the logarithm. A high of 7 gives raw 1.4 and power 1, and the
  // first factor that reaches raw is 2, so the step is 2.
  const double raw = high / 5.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) return factor * power;
  }
  // Reached when raw is more than 5 times its power: a high of 40 gives raw 8 and a step of 10.
  return 10.0 * power;
}

// The top of an axis: a whole multiple of its tick step above value.
double AxisTop(double value) {
  // Leaves 8 % of headroom, and the minimum of 1 keeps TickStep away from zero when there is
  // nothing to plot. A value of 7.3 becomes 7.884, the step is 2, and the axis ends at 8.
  const double high = std::max(value * 1.08, 1.0);
  const double step = TickStep(high);
  return std::ceil(high / step) * step;
}

// Leaves the svg element open; the caller appends the closing tag after its last element.
std::string Open(const Frame& f, const std::string& title) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(f.width) + "\" height=\"" +
         Number(f.height) + "\" viewBox=\"0 0 " + Number(f.width) + " " + Number(f.height) +
         "\" font-family=\"sans-serif\" font-size=\"11\" role=\"img\">\n<title>" + EscapeXml(title) +
         "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n<text x=\"" + Number(f.width / 2) +
         "\" y=\"16\" text-anchor=\"middle\" font-size=\"13\">" + EscapeXml(title) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& style) {
  return "<line x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) + "\" x2=\"" + Number(x2) + "\" y2=\"" + Number(y2) +
         "\" " + style + "/>\n";
}

// text is escaped here, but extra is inserted as it stands: it must be well-formed attributes
// beginning with a space, because it directly follows a closing quote.
std::string Text(double x, double y, const std::string& anchor, const std::string& text,
                 const std::string& extra = "") {
  return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\"" + extra + ">" +
         EscapeXml(text) + "</text>\n";
}

std::string Dot(double x, double y, const char* colour) {
  return "<circle cx=\"" + Number(x) + "\" cy=\"" + Number(y) + "\" r=\"2\" fill=\"" + colour + "\"/>\n";
}

// The left axis from 0 to high with ticks and its label.
std::string YAxis(const Frame& f, double high, const std::string& label) {
  std::string svg = Line(f.left, f.top, f.left, f.height - f.bottom, "stroke=\"black\"");
  const double step = TickStep(high);
  // Multiplying i by step avoids accumulated rounding, and the small tolerance keeps the top tick
  // when the product lands just above high.
  for (int i = 0; i * step <= high + 1e-9; ++i) {
    const double y = f.Y(i * step, high);
    svg += Line(f.left - 4, y, f.left, y, "stroke=\"black\"");
    svg += Text(f.left - 6, y + 4, "end", TickText(i * step));
  }
  const double middle = f.top + f.PlotHeight() / 2;
  // The rotation is about the label's own anchor point, so it stays centred on the axis while
  // reading upwards.
  svg += Text(14, middle, "middle", label, " transform=\"rotate(-90 14 " + Number(middle) + ")\"");
  return svg;
}

// The bottom axis from 0 to high with ticks and its label.
std::string XAxis(const Frame& f, double high, const std::string& label) {
  std::string svg = Line(f.left, f.height - f.bottom, f.width - f.right, f.height - f.bottom, "stroke=\"black\"");
  const double step = TickStep(high);
  for (int i = 0; i * step <= high + 1e-9; ++i) {
    const double x = f.X(i * step, high);
    svg += Line(x, f.height - f.bottom, x, f.height - f.bottom + 4, "stroke=\"black\"");
    svg += Text(x, f.height - f.bottom + 16, "middle", TickText(i * step));
  }
  svg += Text(f.left + f.PlotWidth() / 2, f.height - 6, "middle", label);
  return svg;
}

// Compares with the previous locus only, so a name that returns after another one starts a new
// run.
bool StartsChromosome(const std::vector<LocusPlace>& loci, std::size_t l) {
  return l == 0 || loci[l].chromosome != loci[l - 1].chromosome;
}

// Genome coordinate of every locus: chromosomes (runs of loci with one name)
// laid end to end with a gap between them; map positions when all are known,
// else locus numbers.
std::vector<double> GenomeCoordinates(const std::vector<LocusPlace>& loci) {
  // One position that is not finite switches the whole genome to locus numbers, so the two units
  // are never mixed.
  const bool mapped =
      std::all_of(loci.begin(), loci.end(), [](const LocusPlace& p) { return std::isfinite(p.positionCm); });
  auto place = [&](std::size_t l) { return mapped ? loci[l].positionCm : static_cast<double>(l); };
  std::vector<double> steps(loci.size(), 0.0);
  double span = 0.0;
  for (std::size_t l = 1; l < loci.size(); ++l) {
    // The step stays 0 at a chromosome start, where the difference of positions has no meaning. A
    // position lower than the one before counts as 0, so coordinates never run backwards.
    if (!StartsChromosome(loci, l)) steps[l] = std::max(place(l) - place(l - 1), 0.0);
    span += steps[l];
  }
  // The gap is 2 % of the summed spans, but at least 1. Positions 0, 10 on one chromosome and 0, 5
  // on the next give a span of 15, a gap of 1 and coordinates 0, 10, 11, 16.
  const double gap = std::max(span / 50.0, 1.0);
  std::vector<double> x(loci.size(), 0.0);
  for (std::size_t l = 1; l < loci.size(); ++l) x[l] = x[l - 1] + (StartsChromosome(loci, l) ? gap : steps[l]);
  return x;
}

// Chromosome names under the axis, each at the middle of its loci.
std::string ChromosomeLabels(const Frame& f, const std::vector<LocusPlace>& loci, const std::vector<double>& x,
                             double high) {
  std::string svg;
  for (std::size_t first = 0; first < loci.size();) {
    std::size_t last = first;
    while (last + 1 < loci.size() && !StartsChromosome(loci, last + 1)) ++last;
    svg += Text(f.X((x[first] + x[last]) / 2, high), f.height - f.bottom + 16, "middle", loci[first].chromosome);
    first = last + 1;
  }
  return svg;
}

// The threshold is on the scale of z and goes through the same conversion as the dots, so line and
// dots can be compared. NaN stands for no threshold and yields an empty string.
std::string ThresholdLine(const Frame& f, double threshold, double high, const std::string& label,
                          const char* dash) {
  if (std::isnan(threshold)) return "";
  const double y = f.Y(MinusLog10P(threshold), high);
  return Line(f.left, y, f.width - f.right, y, std::string("stroke=\"#c0504d\" stroke-dasharray=\"") + dash + "\"") +
         Text(f.width - f.right - 2, y - 3, "end", label, " fill=\"#c0504d\"");
}

}  // namespace

// Works byte by byte. Control characters other than newline and tab become spaces, since XML
// forbids nearly all of them. The cast to unsigned keeps UTF-8 bytes from comparing as negative
// and being replaced too.
std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') out += ' ';
    else out += c;
  }
  return out;
}

// statistic.z must run parallel to results.loci, because one index serves both.
std::string ManhattanSvg(const RunResults& results, const Statistic& statistic) {
  const Frame f{900, 320, 60, 20, 30, 45};
  const std::vector<double> x = GenomeCoordinates(results.loci);
  // The second argument is the reciprocal of the level: 20 for 5 %, 100 for 1 %.
  const double threshold5 = GenomeWideThreshold(statistic.nullMaxima, 20);
  const double threshold1 = GenomeWideThreshold(statistic.nullMaxima, 100);
  double highest = 0.0;
  for (double z : statistic.z) {
    if (std::isfinite(z)) highest = std::max(highest, MinusLog10P(z));
  }
  // Thresholds count towards the axis top, so a line above every locus still falls inside the
  // plot.
  for (double threshold : {threshold5, threshold1}) {
    if (!std::isnan(threshold)) highest = std::max(highest, MinusLog10P(threshold));
  }
  const double yHigh = AxisTop(highest);
  // The last coordinate is the largest; the minimum of 1 avoids dividing by zero with a single
  // locus.
  const double xHigh = std::max(x.empty() ? 0.0 : x.back(), 1.0);

  std::string svg = Open(f, "Manhattan plot: " + statistic.title + " statistic");
  svg += YAxis(f, yHigh, "-log10 p");
  svg += Line(f.left, f.height - f.bottom, f.width - f.right, f.height - f.bottom, "stroke=\"black\"");
  svg += ChromosomeLabels(f, results.loci, x, xHigh);
  svg += Text(f.left + f.PlotWidth() / 2, f.height - 6, "middle", "chromosome");
  int chromosome = 0;
  // The size of z means that no finite value has been seen; if it stays so, no locus is named.
  std::size_t top = statistic.z.size();
  for (std::size_t l = 0; l < statistic.z.size(); ++l) {
    // Counted before values that are not finite are skipped, so a chromosome keeps its colour even
    // when its first locus has no dot.
    if (l > 0 && StartsChromosome(results.loci, l)) ++chromosome;
    const double z = statistic.z[l];
    if (!std::isfinite(z)) continue;
    // Compares |z| rather than height, which still ranks loci whose p-values all sit at the floor.
    // A tie keeps the earlier locus.
    if (top == statistic.z.size() || std::fabs(z) > std::fabs(statistic.z[top])) top = l;
    svg += Dot(f.X(x[l], xHigh), f.Y(MinusLog10P(z), yHigh), kChromosomeColours[chromosome % 2]);
  }
  svg += ThresholdLine(f, threshold5, yHigh, "genome-wide 5%", "6 3");
  svg += ThresholdLine(f, threshold1, yHigh, "genome-wide 1%", "2 2");
  if (top < statistic.z.size()) {
    const LocusPlace& place = results.loci[top];
    const std::string name = place.marker.empty() ? "locus " + std::to_string(top + 1) : place.marker;
    const double px = f.X(x[top], xHigh);
    // Past 80 % of the plot width, here pixel 716, the label goes to the left of its dot so that
    // it does not run off the edge.
    const double anchorRight = px > f.left + f.PlotWidth() * 0.8;
    svg += Text(px + (anchorRight ? -5 : 5), f.Y(MinusLog10P(statistic.z[top]), yHigh) - 4,
                anchorRight ? "end" : "start", name + " (chr " + place.chromosome + ")", " font-weight=\"bold\"");
  }
  return svg + "</svg>\n";
}

std::string QqSvg(const RunResults& results) {
  const Frame f{440, 440, 60, 20, 30, 45};
  std::vector<std::vector<double>> observed;  // -log10 p of each statistic, largest first
  double highestObserved = 0.0, highestExpected = 0.0;
  for (const Statistic& statistic : results.statistics) {
    std::vector<double> values;
    for (double z : statistic.z) {
      if (std::isfinite(z)) values.push_back(MinusLog10P(z));
    }
    std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
    if (!values.empty()) {
      highestObserved = std::max(highestObserved, values.front());
      // The smallest of n p-values is expected at 0.5 / n, whose height is log10(2n): 500 values
      // reach 3.
      highestExpected = std::max(highestExpected, std::log10(2.0 * static_cast<double>(values.size())));
    }
    // Pushed even when empty, so that index s below still matches results.statistics[s].
    observed.push_back(values);
  }
  const double xHigh = AxisTop(highestExpected);
  const double yHigh = AxisTop(std::max(highestObserved, highestExpected));
  std::string svg = Open(f, "QQ plot of the per-locus p-values");
  svg += YAxis(f, yHigh, "observed -log10 p");
  svg += XAxis(f, xHigh, "expected -log10 p");
  // The line of equality ends at the lower of the two axis tops, which keeps it inside the plot.
  const double diagonal = std::min(xHigh, yHigh);
  svg += Line(f.X(0, xHigh), f.Y(0, yHigh), f.X(diagonal, xHigh), f.Y(diagonal, yHigh), "stroke=\"#888888\"");
  for (std::size_t s = 0; s < observed.size(); ++s) {
    const std::vector<double>& values = observed[s];
    const char* colour = kStatisticColours[s % 3];
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The i-th smallest p is set against the middle of its 1/n slice of the uniform. With 100
      // values the first is 0.005, a height of about 2.3; the half also keeps the logarithm finite
      // at i = 0.
      const double expected = -std::log10((static_cast<double>(i) + 0.5) / static_cast<double>(values.size()));
      svg += Dot(f.X(expected, xHigh), f.Y(values[i], yHigh), colour);
    }
    const double y = f.top + 14 + 16 * static_cast<double>(s);
    svg += Dot(f.left + 14, y - 4, colour);
    svg += Text(f.left + 22, y, "start", results.statistics[s].title);
  }
  return svg + "</svg>\n";
}

}  // namespace veltro
