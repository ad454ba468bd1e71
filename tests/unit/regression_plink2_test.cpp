// The locus regression against plink2 --glm on the same dosages, trait and
// covariates (the global ancestry among them): a cohort with dosages on
// plink2's dosage grid (multiples of 1/16384, which it stores exactly), a
// quantitative and a binary trait, and loci with and without an effect.
// plink2 prints six significant digits, so z and p agree to that printed
// precision (half a unit of the sixth digit) on top of 1e-6 relative for a
// quantitative trait and 1e-4 for a binary one, relative to the larger of
// the value and 1: a z near 0 is a small difference of large terms, and
// plink2's logistic fit carries fewer digits than its print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "regression/locus_fit.h"
#include "scratch.h"

namespace veltro {
namespace {

using testing_support::ScratchDir;

constexpr int kMembers = 400;
constexpr int kLoci = 24;
constexpr int kEffectLocus = 3;
constexpr double kGrid = 16384.0;

struct Cohort {
  std::vector<double> ancestry, pc, age;  // per member
  std::vector<std::vector<double>> dosage;  // per locus, per member
};

double Clamp(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

Cohort MakeCohort(std::mt19937& engine) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> normal(0.0, 1.0);
  Cohort c;
  for (int i = 0; i < kMembers; ++i) {
    c.ancestry.push_back(0.1 + 0.8 * uniform(engine));
    c.pc.push_back(c.ancestry.back() + 0.2 * normal(engine));
    c.age.push_back(20.0 + 50.0 * uniform(engine));
  }
  for (int l = 0; l < kLoci; ++l) {
    std::vector<double> d;
    for (int i = 0; i < kMembers; ++i) {
      const double copies = Clamp(c.ancestry[i] + 0.35 * normal(engine)) + Clamp(c.ancestry[i] + 0.35 * normal(engine));
      d.push_back(std::round(copies * kGrid) / kGrid);
    }
    c.dosage.push_back(d);
  }
  return c;
}

std::vector<double> QuantitativeTrait(const Cohort& c, std::mt19937& engine) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> y;
  for (int i = 0; i < kMembers; ++i) {
    y.push_back(1.0 + 0.8 * c.ancestry[i] + 0.02 * c.age[i] + 0.8 * c.dosage[kEffectLocus][i] + normal(engine));
  }
  return y;
}

std::vector<double> BinaryTrait(const Cohort& c, std::mt19937& engine) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> y;
  for (int i = 0; i < kMembers; ++i) {
    const double eta = -1.0 + c.ancestry[i] + 0.02 * (c.age[i] - 45.0) + 1.2 * c.dosage[kEffectLocus][i];
    y.push_back(uniform(engine) < 1.0 / (1.0 + std::exp(-eta)) ? 1.0 : 0.0);
  }
  return y;
}

CovariateModel ModelOf(const Cohort& c, const std::vector<double>& y, TraitKind kind) {
  CovariateModel model;
  model.kind = kind;
  model.trait = Eigen::Map<const Eigen::VectorXd>(y.data(), kMembers);
  model.covariates.resize(kMembers, 4);
  for (int i = 0; i < kMembers; ++i) model.covariates.row(i) << 1.0, c.ancestry[i], c.pc[i], c.age[i];
  return model;
}

std::string Exact(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Writes the VCF (DS of ALT), the trait and the covariates, runs plink2
// --glm and returns, per marker ID, its statistic and p-value.
struct Plink2Row {
  double z = 0.0, p = 0.0;
  bool firth = false;
};

std::map<std::string, Plink2Row> RunPlink2(const ScratchDir& dir, const Cohort& c,
                                                             const std::vector<double>& y, TraitKind kind) {
  std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
                    "##FORMAT=<ID=DS,Number=A,Type=Float,Description=\"Dosage of ALT\">\n"
                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  for (int i = 0; i < kMembers; ++i) vcf += "\ts" + std::to_string(i);
  vcf += "\n";
  for (int l = 0; l < kLoci; ++l) {
    vcf += "1\t" + std::to_string(1000 * (l + 1)) + "\tm" + std::to_string(l) + "\tA\tC\t.\t.\t.\tDS";
    for (int i = 0; i < kMembers; ++i) {
      char field[32];
      std::snprintf(field, sizeof field, "\t%.14f", c.dosage[l][i]);  // k / 16384 exactly
      vcf += field;
    }
    vcf += "\n";
  }
  std::string pheno = "#IID\ty\n", covar = "#IID\tQ\tpc\tage\n";
  for (int i = 0; i < kMembers; ++i) {
    const std::string id = "s" + std::to_string(i);
    pheno += id + "\t" + (kind == TraitKind::kBinary ? (y[i] == 1.0 ? "2" : "1") : Exact(y[i])) + "\n";
    covar += id + "\t" + Exact(c.ancestry[i]) + "\t" + Exact(c.pc[i]) + "\t" + Exact(c.age[i]) + "\n";
  }
  dir.Write("d.vcf", vcf);
  dir.Write("pheno.txt", pheno);
  dir.Write("covar.txt", covar);
  const std::string command = "cd '" + dir.path().string() +
                              "' && plink2 --vcf d.vcf dosage=DS --pheno pheno.txt --covar covar.txt"
                              " --glm hide-covar cols=+a1freq --out out >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << dir.Read("out.log");
  std::ifstream in(dir.path() / (kind == TraitKind::kBinary ? "out.y.glm.logistic.hybrid" : "out.y.glm.linear"));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  {
    std::istringstream words(line);
    for (std::string w; words >> w;) header.push_back(w);
  }
  std::map<std::string, Plink2Row> results;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::map<std::string, std::string> row;
    for (const std::string& column : header) words >> row[column];
    const double sign = row["A1"] == "C" ? 1.0 : -1.0;
    const std::string statistic = kind == TraitKind::kBinary ? "Z_STAT" : "T_STAT";
    results[row["ID"]] = {sign * std::atof(row[statistic].c_str()), std::atof(row["P"].c_str()), row["FIRTH?"] == "Y"};
  }
  return results;
}

// |a - b| within half a unit of plink2's sixth significant digit of b plus
// relative of max(|b|, 1).
void ExpectAgrees(double ours, double printed, double relative, const std::string& what) {
  const double digit = printed == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - 5.0);
  EXPECT_NEAR(ours, printed, 0.5 * digit + relative * std::max(std::fabs(printed), 1.0)) << what;
}

// Locus 0 separating the groups completely: every control below dosage
// 0.9, every case above 1.1, so that its logistic estimate runs off to
// infinity (Firth's stays finite: the penalty falls without bound there).
void Separate(const std::vector<double>& y, Cohort& cohort) {
  for (int i = 0; i < kMembers; ++i) {
    double& d = cohort.dosage[0][i];
    d = y[i] == 0.0 ? std::min(d, 14746.0 / kGrid) : std::max(d, 18022.0 / kGrid);
  }
}

void CompareWithPlink2(TraitKind kind, double relative, bool separated = false) {
  if (std::system("command -v plink2 >/dev/null 2>&1") != 0) GTEST_SKIP() << "plink2 is not installed";
  std::mt19937 engine(kind == TraitKind::kBinary ? 11u : 7u);
  Cohort cohort = MakeCohort(engine);
  const std::vector<double> y = kind == TraitKind::kBinary ? BinaryTrait(cohort, engine) : QuantitativeTrait(cohort, engine);
  if (separated) Separate(y, cohort);
  const CovariateModel model = ModelOf(cohort, y, kind);
  NullFit fit;
  ASSERT_EQ(FitCovariateModel(model, fit), "");
  ScratchDir dir;
  const auto plink2 = RunPlink2(dir, cohort, y, kind);
  ASSERT_EQ(plink2.size(), static_cast<std::size_t>(kLoci));
  for (int l = 0; l < kLoci; ++l) {
    const Eigen::VectorXd dosage = Eigen::Map<const Eigen::VectorXd>(cohort.dosage[l].data(), kMembers);
    const LocusFit ours = FitLocus(model, fit, dosage);
    const Plink2Row& theirs = plink2.at("m" + std::to_string(l));
    EXPECT_EQ(ours.firth, separated && l == 0) << "locus " << l;
    EXPECT_EQ(theirs.firth, separated && l == 0) << "locus " << l;
    if (separated && l == 0) {
      // Neither Firth fit settles (plink2 says UNFINISHED): the penalised
      // likelihood is nearly flat. Both find a large effect of the same sign.
      EXPECT_GT(ours.z, 3.0);
      EXPECT_GT(theirs.z, 3.0);
      continue;
    }
    ExpectAgrees(ours.z, theirs.z, relative, "z at locus " + std::to_string(l));
    ExpectAgrees(ours.p, theirs.p, relative, "p at locus " + std::to_string(l));
  }
  // the planted effect is found
  const Eigen::VectorXd planted = Eigen::Map<const Eigen::VectorXd>(cohort.dosage[kEffectLocus].data(), kMembers);
  EXPECT_LT(FitLocus(model, fit, planted).p, 1e-3);
}

TEST(RegressionAgainstPlink2, QuantitativeTraitLinearT) { CompareWithPlink2(TraitKind::kQuantitative, 1e-6); }

TEST(RegressionAgainstPlink2, BinaryTraitLogisticWaldZ) { CompareWithPlink2(TraitKind::kBinary, 1e-4); }

TEST(RegressionAgainstPlink2, SeparatedLocusFallsBackOnFirth) {
  CompareWithPlink2(TraitKind::kBinary, 1e-4, true);
}

}  // namespace
}  // namespace veltro
