/*
 * Divides a panel's samples into two clusters by genotype similarity and measures ALT frequencies
 * within a cluster. SplitPanel builds a samples-by-samples Gram matrix once; the starting split
 * and the refinement both read it instead of returning to the markers. Labels are settled last, so
 * GroupFrequencies can then be asked for 0, the larger group, or 1.
 */
#include "panel_groups.h"

#include <cmath>

namespace veltro::sim {
namespace {

// G = X X' / markers for the standardised genotype matrix X (samples x markers).
std::vector<double> GramMatrix(const HaplotypePanel& panel) {
  const std::size_t n = panel.samples.size();
  const std::size_t m = static_cast<std::size_t>(panel.Markers());
  std::vector<double> x(n * m);
  for (std::size_t l = 0; l < m; ++l) {
    const int marker = static_cast<int>(l);
    double sum = 0.0;
    for (std::size_t s = 0; s < n; ++s) {
      const int first = static_cast<int>(2 * s);
      x[s * m + l] = panel.Allele(first, marker) + panel.Allele(first + 1, marker);
      sum += x[s * m + l];
    }
    const double mean = sum / static_cast<double>(n);
    const double p = mean / 2.0;
    // Expected spread of an ALT count at frequency p. Counts 0, 1, 2, 1 give mean 1, p 0.5 and sd
    // 0.707, so the 2 becomes 1.414. A marker with a single allele has sd 0, and its column
    // becomes 0 instead of dividing by zero.
    const double sd = std::sqrt(2.0 * p * (1.0 - p));
    for (std::size_t s = 0; s < n; ++s) x[s * m + l] = sd > 0.0 ? (x[s * m + l] - mean) / sd : 0.0;
  }
  std::vector<double> gram(n * n);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a; b < n; ++b) {
      double dot = 0.0;
      for (std::size_t l = 0; l < m; ++l) dot += x[a * m + l] * x[b * m + l];
      gram[a * n + b] = gram[b * n + a] = dot / static_cast<double>(m);
    }
  }
  return gram;
}

std::vector<int> FirstComponentSigns(const std::vector<double>& gram, std::size_t n) {
  std::vector<double> v(n), next(n);
  // Four samples start at -1.5, -0.5, 0.5, 1.5. The columns behind the Gram matrix are centred, so
  // equal start values would be mapped to zero at once.
  for (std::size_t s = 0; s < n; ++s) v[s] = static_cast<double>(s) - static_cast<double>(n) / 2.0 + 0.5;
  for (int iteration = 0; iteration < 200; ++iteration) {
    double norm = 0.0;
    for (std::size_t a = 0; a < n; ++a) {
      double sum = 0.0;
      for (std::size_t b = 0; b < n; ++b) sum += gram[a * n + b] * v[b];
      next[a] = sum;
      norm += sum * sum;
    }
    norm = std::sqrt(norm);
    // Identical samples end here with v unchanged and are split by index; Refine then puts them
    // all in group 0 and returns false.
    if (norm == 0.0) break;
    for (std::size_t a = 0; a < n; ++a) v[a] = next[a] / norm;
  }
  std::vector<int> group(n);
  for (std::size_t s = 0; s < n; ++s) group[s] = v[s] < 0.0 ? 1 : 0;
  return group;
}

// Moves samples to the nearer centroid; the squared distance from sample a
// to the centroid of C is G_aa - 2 mean_{j in C} G_aj + mean_{j,k in C} G_jk.
bool Refine(const std::vector<double>& gram, std::size_t n, std::vector<int>& group) {
  for (int iteration = 0; iteration < 100; ++iteration) {
    double size[2] = {0.0, 0.0};
    for (int g : group) ++size[g];
    if (size[0] < 2.0 || size[1] < 2.0) return false;
    std::vector<double> toGroup(2 * n, 0.0);
    double within[2] = {0.0, 0.0};
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) toGroup[2 * a + static_cast<std::size_t>(group[b])] += gram[a * n + b];
    }
    for (std::size_t a = 0; a < n; ++a) within[group[a]] += toGroup[2 * a + static_cast<std::size_t>(group[a])];
    bool moved = false;
    for (std::size_t a = 0; a < n; ++a) {
      double distance[2];
      for (int g = 0; g < 2; ++g) {
        distance[g] = gram[a * n + a] - 2.0 * toGroup[2 * a + static_cast<std::size_t>(g)] / size[g] +
                      within[g] / (size[g] * size[g]);
      }
      const int nearer = distance[1] < distance[0] ? 1 : 0;
      moved = moved || nearer != group[a];
      // Sums and sizes stay as they were when the pass began, so this update does not affect later
      // samples. Equal distances go to group 0.
      group[a] = nearer;
    }
    if (!moved) return true;
  }
  return true;
}

}  // namespace

std::vector<int> SplitPanel(const HaplotypePanel& panel) {
  const std::size_t n = panel.samples.size();
  const std::vector<double> gram = GramMatrix(panel);
  std::vector<int> group = FirstComponentSigns(gram, n);
  if (!Refine(gram, n, group)) return {};
  std::size_t first = 0;
  for (int g : group) first += g == 0;
  // The sign of a principal component is arbitrary, so labels are fixed by size. With two of five
  // samples in group 0, 4 < 5 swaps them.
  const bool largerIsOne = 2 * first < n || (2 * first == n && group[0] == 1);
  if (largerIsOne) {
    for (int& g : group) g = 1 - g;
  }
  return group;
}

std::vector<double> GroupFrequencies(const HaplotypePanel& panel, const std::vector<int>& group, int which) {
  std::vector<double> freq(static_cast<std::size_t>(panel.Markers()), 0.0);
  long long copies = 0;
  for (std::size_t s = 0; s < group.size(); ++s) {
    if (group[s] != which) continue;
    copies += 2;
    for (int copy = 0; copy < 2; ++copy) {
      const int h = static_cast<int>(2 * s) + copy;
      for (int l = 0; l < panel.Markers(); ++l) freq[static_cast<std::size_t>(l)] += panel.Allele(h, l);
    }
  }
  // The group needs at least one sample, or copies is 0. Two ALT alleles among three samples give
  // 2 / 6.
  for (double& f : freq) f /= static_cast<double>(copies);
  return freq;
}

}  // namespace veltro::sim
