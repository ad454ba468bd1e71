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

// Dots of one colour as one path of zero-length strokes with round caps:
// some 13 bytes a dot, where a circle element takes 40.
class Dots {
 public:
  explicit Dots(const char* colour) : colour_(colour) {}
  void Add(double x, double y) { d_ += "M" + Number(x) + " " + Number(y) + "h0"; }
  std::string Svg() const {
    if (d_.empty()) return "";
    return std::string("<path class=\"dots\" fill=\"none\" stroke=\"") + colour_ +
           "\" stroke-width=\"4\" stroke-linecap=\"round\" d=\"" + d_ + "\"/>\n";
  }

 private:
  const char* colour_;
  std::string d_;
};

// Which dots a plot draws: every one of the upper tail (p < 0.01), where
// each may matter; elsewhere the first to fall in each cell of kCellPixels
// square, which looks the same. The choice depends only on the
// order of the dots, so the same inputs give the same bytes.
class Thinning {
 public:
  explicit Thinning(const Frame& f)
      : columns_(static_cast<std::size_t>(f.width / kCellPixels) + 1),
        taken_(columns_ * (static_cast<std::size_t>(f.height / kCellPixels) + 1), false) {}
  // x, y: the dot's place in the frame.
  bool Keep(double x, double y, double minusLog10P) {
    if (minusLog10P > kTailMinusLog10P) return true;
    const std::size_t column = std::min(static_cast<std::size_t>(std::max(x, 0.0) / kCellPixels), columns_ - 1);
    const std::size_t cell =
        std::min(static_cast<std::size_t>(std::max(y, 0.0) / kCellPixels) * columns_ + column, taken_.size() - 1);
    if (taken_[cell]) return false;
    taken_[cell] = true;
    return true;
  }

 private:
  static constexpr double kTailMinusLog10P = 2.0;  // p < 0.01
  static constexpr double kCellPixels = 2.0;
  std::size_t columns_;
  std::vector<bool> taken_;
};

// The width of text at font size 11, about: for keeping labels apart.
double TextWidth(const std::string& text) { return 6.5 * static_cast<double>(text.size()); }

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

// Chromosome names under the axis, each at the middle of its loci; a name
// that would touch the one before it is left out.
std::string ChromosomeLabels(const Frame& f, const std::vector<LocusPlace>& loci, const std::vector<double>& x,
                             double high) {
  std::string svg;
  double freeFrom = 0.0;  // the first x no label covers
  for (std::size_t first = 0; first < loci.size();) {
    std::size_t last = first;
    while (last + 1 < loci.size() && !StartsChromosome(loci, last + 1)) ++last;
    const std::string& name = loci[first].chromosome;
    const double middle = f.X((x[first] + x[last]) / 2, high), half = TextWidth(name) / 2;
    if (middle - half >= freeFrom) {
      svg += Text(middle, f.height - f.bottom + 16, "middle", name);
      freeFrom = middle + half + 4;
    }
    first = last + 1;
  }
  return svg;
}

struct ThresholdMark {
  double y;
  std::string label;
  const char* dash;
};

// The genome-wide thresholds as dashed lines across the plot, labelled in
// the right margin; labels closer than a line of text are pushed apart.
std::string ThresholdLines(const Frame& f, const std::vector<double>& thresholds, double high) {
  std::vector<ThresholdMark> marks;
  const char* const names[] = {"5% genome-wide", "1% genome-wide"};
  const char* const dashes[] = {"6 3", "2 2"};
  for (std::size_t i = 0; i < thresholds.size(); ++i) {
    if (!std::isnan(thresholds[i])) marks.push_back({f.Y(MinusLog10P(thresholds[i]), high), names[i], dashes[i]});
  }
  std::string svg;
  double lowestFree = f.height;  // labels go upwards from the bottom, the stricter higher
  for (const ThresholdMark& mark : marks) {
    svg += Line(f.left, mark.y, f.width - f.right, mark.y,
                std::string("stroke=\"#c0504d\" stroke-dasharray=\"") + mark.dash + "\"");
    const double baseline = std::min(mark.y + 4, lowestFree);
    svg += Text(f.width - f.right + 4, baseline, "start", mark.label, " fill=\"#c0504d\" font-size=\"10\"");
    lowestFree = baseline - 12;
  }
  return svg;
}

// The name of the top locus in the margin above the plot, over its dot,
// with a ring round the dot and a thin line down to it.
std::string TopLocusLabel(const Frame& f, double px, double py, const std::string& name) {
  const double half = TextWidth(name) / 2;
  const double x = std::clamp(px, f.left + half, std::max(f.width - f.right - half, f.left + half));
  return "<circle cx=\"" + Number(px) + "\" cy=\"" + Number(py) +
         "\" r=\"4\" fill=\"none\" stroke=\"black\"/>\n" +
         Line(px, f.top - 4, px, py - 4, "stroke=\"#888888\" stroke-width=\"0.5\"") +
         Text(x, f.top - 8, "middle", name, " font-weight=\"bold\"");
}

// One QQ panel of a statistic's -log10 p (largest first) on a scale of its
// own.
std::string QqPanel(const Frame& f, const std::vector<double>& observed, const std::string& title,
                    const char* colour) {
  const double count = static_cast<double>(observed.size());
  const double xHigh = AxisTop(count > 0 ? std::log10(2.0 * count) : 1.0);
  const double yHigh = AxisTop(std::max(observed.empty() ? 0.0 : observed.front(), xHigh));
  std::string svg = Text(f.width / 2, f.top - 8, "middle", title);
  svg += YAxis(f, yHigh, "observed -log10 p");
  svg += XAxis(f, xHigh, "expected -log10 p");
  const double diagonal = std::min(xHigh, yHigh);
  svg += Line(f.X(0, xHigh), f.Y(0, yHigh), f.X(diagonal, xHigh), f.Y(diagonal, yHigh), "stroke=\"#888888\"");
  Thinning thinning(f);
  Dots dots(colour);
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double x = f.X(-std::log10((static_cast<double>(i) + 0.5) / count), xHigh), y = f.Y(observed[i], yHigh);
    if (thinning.Keep(x, y, observed[i])) dots.Add(x, y);
  }
  return svg + dots.Svg();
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

std::string ManhattanSvg(const RunResults& results, const Statistic& statistic) {
  return ManhattanSvg(results.loci, statistic, "Manhattan plot: " + statistic.title + " statistic");
}

std::string ManhattanSvg(const std::vector<LocusPlace>& loci, const Statistic& statistic, const std::string& title) {
  const Frame f{900, 320, 60, 96, 44, 45};
  const std::vector<double> x = GenomeCoordinates(loci);
  const std::vector<double> thresholds = {GenomeWideThreshold(statistic.nullMaxima, 20),
                                          GenomeWideThreshold(statistic.nullMaxima, 100)};
  double highest = 0.0;
  for (double z : statistic.z) {
    if (std::isfinite(z)) highest = std::max(highest, MinusLog10P(z));
  }
  for (double threshold : thresholds) {
    if (!std::isnan(threshold)) highest = std::max(highest, MinusLog10P(threshold));
  }
  const double yHigh = AxisTop(highest);
  const double xHigh = std::max(x.empty() ? 0.0 : x.back(), 1.0);

  std::string svg = Open(f, title);
  svg += YAxis(f, yHigh, "-log10 p");
  svg += Line(f.left, f.height - f.bottom, f.width - f.right, f.height - f.bottom, "stroke=\"black\"");
  svg += ChromosomeLabels(f, loci, x, xHigh);
  svg += Text(f.left + f.PlotWidth() / 2, f.height - 6, "middle", "chromosome");
  std::vector<Dots> dots = {Dots(kChromosomeColours[0]), Dots(kChromosomeColours[1])};
  Thinning thinning(f);
  int chromosome = 0;
  std::size_t top = statistic.z.size();
  for (std::size_t l = 0; l < statistic.z.size(); ++l) {
    if (l > 0 && StartsChromosome(loci, l)) ++chromosome;
    const double z = statistic.z[l];
    if (!std::isfinite(z)) continue;
    if (top == statistic.z.size() || std::fabs(z) > std::fabs(statistic.z[top])) top = l;
    const double height = MinusLog10P(z), px = f.X(x[l], xHigh), py = f.Y(height, yHigh);
    if (thinning.Keep(px, py, height)) dots[static_cast<std::size_t>(chromosome % 2)].Add(px, py);
  }
  for (const Dots& colour : dots) svg += colour.Svg();
  svg += ThresholdLines(f, thresholds, yHigh);
  if (top < statistic.z.size()) {
    const LocusPlace& place = loci[top];
    const std::string name = place.marker.empty() ? "locus " + std::to_string(top + 1) : place.marker;
    svg += TopLocusLabel(f, f.X(x[top], xHigh), f.Y(MinusLog10P(statistic.z[top]), yHigh),
                         name + " (chr " + place.chromosome + ")");
  }
  return svg + "</svg>\n";
}

std::string QqSvg(const RunResults& results) {
  const Frame panel{300, 320, 60, 16, 44, 45};
  const Frame f{panel.width * static_cast<double>(std::max<std::size_t>(results.statistics.size(), 1)), panel.height,
                0, 0, 0, 0};
  std::string svg = Open(f, "QQ plots of the per-locus p-values, one scale each");
  for (std::size_t s = 0; s < results.statistics.size(); ++s) {
    std::vector<double> observed;
    for (double z : results.statistics[s].z) {
      if (std::isfinite(z)) observed.push_back(MinusLog10P(z));
    }
    std::sort(observed.begin(), observed.end(), [](double a, double b) { return a > b; });
    svg += "<g transform=\"translate(" + Number(panel.width * static_cast<double>(s)) + " 0)\">\n" +
           QqPanel(panel, observed, results.statistics[s].title, kStatisticColours[s % 3]) + "</g>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace veltro
