// The regression of `veltro multiway` on each population's local dosage
// against plink2 --glm on the same dosages, trait and covariates written
// out: three populations, cases and controls interleaved in file order, a
// member of neither group and one with a missing trait left out, a locus
// with an effect of the third population's dosage. For each population the
// covariates plink2 gets are the global proportions of the other two and
// the file's covariate; the dosage is twice the kept mean over copies.
// Kept means are multiples of 1 / 32768, so that the dosages lie on
// plink2's grid of 1 / 16384 and are exact in both programs. plink2 prints
// six significant digits: beta, se and p agree to that precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "multiway_cmd/population_regression.h"
#include "regression/traits_table.h"
#include "scratch.h"

namespace veltro::multiway {
namespace {

using testing_support::ScratchDir;

constexpr int kIndividuals = 240;
constexpr int kPopulations = 3;
constexpr int kLoci = 6;
constexpr int kEffectLocus = 2;
constexpr int kNeither = 5;      // phenotype -9: not scanned
constexpr int kMissingTrait = 8; // NA trait: not regressed

struct Cohort {
  Settings settings;
  InputData data;
  Estimates estimates;
  TraitsTable traits;
  std::vector<std::vector<float>> caseKept, controlKept;  // per population
  std::vector<std::vector<std::vector<double>>> dosage;   // [k][l][n]
};

std::string Exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

Cohort MakeCohort() {
  std::mt19937 engine(5u);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  Cohort c;
  c.settings.MAXPOPS = kPopulations;
  c.settings.NUMLOCI = kLoci;
  c.settings.LINES = 2;
  c.settings.WHICHTEST = 2;
  c.caseKept.resize(kPopulations);
  c.controlKept.resize(kPopulations);
  c.dosage.assign(kPopulations, std::vector<std::vector<double>>(kLoci, std::vector<double>(kIndividuals, 0.0)));
  c.traits.traitName = "y";
  c.traits.covariateNames = {"age"};
  for (int n = 0; n < kIndividuals; ++n) {
    IndividualInfo individual;
    std::snprintf(individual.label, sizeof individual.label, "i%d", n);
    individual.phenotype = n == kNeither ? -9 : (n % 3 == 0 ? 1 : 0);
    c.data.Individuals.push_back(individual);
    const double a = uniform(engine), b = uniform(engine) * (1.0 - a);
    const double q[kPopulations] = {a, b, 1.0 - a - b};
    for (double value : q) c.estimates.Q.push_back(value);
    for (int l = 0; l < kLoci; ++l) {
      // a member's mean over copies per population, in units of 1 / 32768, summing to 1
      const int first = static_cast<int>(32768 * std::min(1.0, std::max(0.0, q[0] + 0.3 * normal(engine))));
      const int second = static_cast<int>((32768 - first) * uniform(engine));
      const int units[kPopulations] = {first, second, 32768 - first - second};
      for (int k = 0; k < kPopulations; ++k) {
        const float kept = static_cast<float>(units[k] / 32768.0);
        if (individual.phenotype == 1) c.caseKept[k].push_back(kept);
        if (individual.phenotype == 0) c.controlKept[k].push_back(kept);
        c.dosage[k][l][n] = 2.0 * units[k] / 32768.0;
      }
    }
    const double age = 20.0 + 50.0 * uniform(engine);
    const double y = 1.0 + 0.7 * q[0] + 0.02 * age + 0.9 * c.dosage[2][kEffectLocus][n] + normal(engine);
    c.traits.labels.push_back(individual.label);
    c.traits.sampleIds.push_back("S" + std::to_string(n));
    c.traits.trait.push_back(n == kMissingTrait ? std::nan("") : y);
    c.traits.covariates.push_back({age});
  }
  return c;
}

bool Regressed(int n) { return n != kNeither && n != kMissingTrait; }

struct Plink2Row {
  double beta = 0.0, se = 0.0, p = 0.0;
};

// plink2 --glm of population k's dosages; per locus ID its row.
std::map<std::string, Plink2Row> RunPlink2(const ScratchDir& dir, const Cohort& c, int k) {
  std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
                    "##FORMAT=<ID=DS,Number=A,Type=Float,Description=\"Dosage of ALT\">\n"
                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  std::string pheno = "#IID\ty\n", covar = "#IID";
  for (int j = 0; j < kPopulations; ++j) {
    if (j != k) covar += "\tq" + std::to_string(j + 1);
  }
  covar += "\tage\n";
  for (int n = 0; n < kIndividuals; ++n) {
    if (!Regressed(n)) continue;
    const std::string id = "s" + std::to_string(n);
    vcf += "\t" + id;
    pheno += id + "\t" + Exact(c.traits.trait[n]) + "\n";
    covar += id;
    for (int j = 0; j < kPopulations; ++j) {
      if (j != k) covar += "\t" + Exact(c.estimates.Q[n * kPopulations + j]);
    }
    covar += "\t" + Exact(c.traits.covariates[n][0]) + "\n";
  }
  vcf += "\n";
  for (int l = 0; l < kLoci; ++l) {
    vcf += "1\t" + std::to_string(1000 * (l + 1)) + "\tm" + std::to_string(l) + "\tA\tC\t.\t.\t.\tDS";
    for (int n = 0; n < kIndividuals; ++n) {
      if (!Regressed(n)) continue;
      char field[32];
      std::snprintf(field, sizeof field, "\t%.14f", c.dosage[k][l][n]);
      vcf += field;
    }
    vcf += "\n";
  }
  dir.Write("d.vcf", vcf);
  dir.Write("pheno.txt", pheno);
  dir.Write("covar.txt", covar);
  const std::string command = "cd '" + dir.path().string() +
                              "' && plink2 --vcf d.vcf dosage=DS --pheno pheno.txt --covar covar.txt"
                              " --glm hide-covar --out out >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << dir.Read("out.log");
  std::ifstream in(dir.path() / "out.y.glm.linear");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  std::istringstream names(line);
  for (std::string w; names >> w;) header.push_back(w);
  std::map<std::string, Plink2Row> rows;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::map<std::string, std::string> row;
    for (const std::string& column : header) words >> row[column];
    const double sign = row["A1"] == "C" ? 1.0 : -1.0;
    rows[row["ID"]] = {sign * std::atof(row["BETA"].c_str()), std::atof(row["SE"].c_str()), std::atof(row["P"].c_str())};
  }
  return rows;
}

// Within half a unit of the sixth significant digit plink2 prints, and 1e-7
// of the value for the rounding of the fit.
void ExpectPrinted(double ours, double printed, const std::string& what) {
  const double digit = std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - 5.0);
  EXPECT_NEAR(ours, printed, 0.5 * digit + 1e-7 * std::fabs(printed)) << what;
}

TEST(MultiwayRegression, EachPopulationsDosageAgreesWithPlink2) {
  if (std::system("command -v plink2 >/dev/null 2>&1") != 0) GTEST_SKIP() << "plink2 is not installed";
  const Cohort c = MakeCohort();
  ScratchDir dir;
  dir.Write("traits.tsv", FormatTraitsTable(c.traits));
  PopulationRegression regression;
  ASSERT_EQ(LoadPopulationRegression(c.settings, c.data, c.estimates, (dir.path() / "traits.tsv").string(), regression),
            "");
  ScanPopulationRegression(c.settings, c.data, c.caseKept, c.controlKept, 2, regression);
  ASSERT_EQ(regression.scans.size(), static_cast<std::size_t>(kPopulations));
  for (int k = 0; k < kPopulations; ++k) {
    const auto plink2 = RunPlink2(dir, c, k);
    ASSERT_EQ(plink2.size(), static_cast<std::size_t>(kLoci)) << "population " << k + 1;
    for (int l = 0; l < kLoci; ++l) {
      const Plink2Row& theirs = plink2.at("m" + std::to_string(l));
      const std::string where = "population " + std::to_string(k + 1) + " locus " + std::to_string(l + 1);
      ExpectPrinted(regression.scans[k].beta[l], theirs.beta, "beta at " + where);
      ExpectPrinted(regression.scans[k].se[l], theirs.se, "se at " + where);
      ExpectPrinted(regression.scans[k].p[l], theirs.p, "p at " + where);
    }
  }
  EXPECT_LT(regression.scans[2].p[kEffectLocus], 1e-3);  // the planted effect is found
}

}  // namespace
}  // namespace veltro::multiway
